// Placeholder generator: empty streams until the message table is written.
#include <cstdio>

// Writes a C++ source with fixed tables to the path given as its only argument.
int main(int argc, char** argv) {
  if (argc != 2) return 2;
  FILE* f = fopen(argv[1], "w");
  if (!f) return 1;
  fputs("#include <cstdint>\n"
        "extern const uint16_t messageOffsets[38] = {};\n"
        "extern const uint8_t messageStream[] = {3, 0};\n"
        "extern const uint16_t messageStreamLength = 2;\n"
        "extern const uint8_t passwordTemplateStream[] = {3, 0};\n"
        "extern const uint16_t passwordTemplateLength = 2;\n", f);
  // Closing flushes the buffer, so a failed write can still show here.
  return fclose(f) == 0 ? 0 : 1;
}
