// The long pass's archive and its scratch folder (see long_pass.h).
#include "support/long_pass.h"

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>

#include "support/sfx_file.h"

void MakeLongPassArchive(const TempDir& folder) {
  WriteFile(folder.file("make.py"),
            "import zipfile\n"
            "chunk = bytes(1 << 20)\n"
            "with zipfile.ZipFile('big.zip', 'w', zipfile.ZIP_DEFLATED, compresslevel=1) as z:\n"
            "    z.writestr('small.txt', 'small\\n')\n"
            "    for n, mib in enumerate((2047, 1024)):\n"
            "        with z.open(f'big{n}.bin', 'w', force_zip64=False) as f:\n"
            "            for _ in range(mib):\n"
            "                f.write(chunk)\n");
  RunCommand("cd " + ShellQuote(folder.path()) + " && python3 make.py");
}

std::string MakeMemoryScratchFolder(const std::string& prefix) {
  std::string pattern = "/dev/shm/" + prefix + "-XXXXXX";
  // mkdtemp replaces the X characters in place, so pattern holds the real path afterwards.
  if (access("/dev/shm", W_OK) != 0 || !mkdtemp(pattern.data())) return "";
  return pattern;
}

PassThrottle::PassThrottle(pid_t pid)
    : thread_([this, pid] {
        while (!done_) {
          kill(pid, SIGSTOP);
          std::this_thread::sleep_for(std::chrono::milliseconds(27));
          kill(pid, SIGCONT);
          std::this_thread::sleep_for(std::chrono::milliseconds(3));
        }
        kill(pid, SIGCONT);
      }) {}

PassThrottle::~PassThrottle() {
  done_ = true;
  thread_.join();
}
