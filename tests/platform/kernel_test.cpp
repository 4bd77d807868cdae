// Kernel services over POSIX: memory, system queries, modules, the environment, the
// zip association and the two forms of a name.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/kernel.h"
#include "support/scoped_seam.h"
#include "support/temp_dir.h"

namespace {

// Sets or removes an environment variable for one scope and puts the old value back.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    // The old value is copied before setenv runs, because the pointer from getenv may not survive
    // a change to the environment. A variable that was not set leaves old_ without a value, which
    // differs from one that was set to an empty string.
    if (const char* old = getenv(name)) old_ = old;
    // A null value removes the variable, while "" sets it to an empty string; the TEMP cases below
    // need both.
    if (value) setenv(name, value, 1);
    else unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_) setenv(name_.c_str(), old_->c_str(), 1);
    else unsetenv(name_.c_str());
  }

 private:
  std::string name_;
  std::optional<std::string> old_;
};

std::vector<std::string> Strings(const char* block) {
  std::vector<std::string> strings;
  // Steps from string to string over each NUL and stops at the first empty one, so the block must
  // end with an extra NUL: A=1, NUL, B=two, NUL, NUL gives two entries.
  for (const char* p = block; *p; p += strlen(p) + 1) strings.push_back(p);
  return strings;
}

std::string OwnExecutableOem() {
  std::string path = std::filesystem::read_symlink("/proc/self/exe").string();
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

TEST(MemoryTest, BlocksAreZeroFilledAndAnyOneCanFail) {
  // The second round may be handed the memory that the first one filled with 0xAB and 0xCD, so a
  // block that is not cleared would show up there.
  for (int round = 0; round < 2; ++round) {
    auto* local = static_cast<unsigned char*>(LocalAlloc(LMEM_ZEROINIT, 4096));
    ASSERT_NE(local, nullptr);
    for (int i = 0; i < 4096; ++i) ASSERT_EQ(local[i], 0);
    memset(local, 0xAB, 4096);  // dirty it, so that the next round's block would show reuse
    EXPECT_EQ(LocalFree(local), nullptr);

    HGLOBAL global = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 70000);
    ASSERT_NE(global, nullptr);
    auto* bytes = static_cast<unsigned char*>(GlobalLock(global));
    ASSERT_NE(bytes, nullptr);
    for (int i = 0; i < 70000; ++i) ASSERT_EQ(bytes[i], 0);
    memset(bytes, 0xCD, 70000);
    EXPECT_EQ(GlobalHandle(bytes), global);
    GlobalUnlock(global);
    EXPECT_EQ(GlobalFree(global), nullptr);
  }
  EXPECT_EQ(GlobalLock(nullptr), nullptr);

  ScopedSeam seam;
  int calls = 0;
  // One counter serves both allocators: the LocalAlloc is call 1, the GlobalAlloc is call 2 and
  // fails, and the next LocalAlloc is call 3 and succeeds again.
  seam->failAllocation = [&](size_t) { return ++calls == 2; };
  void* first = LocalAlloc(LMEM_ZEROINIT, 16);
  HGLOBAL second = GlobalAlloc(GMEM_ZEROINIT, 16);
  void* third = LocalAlloc(LMEM_ZEROINIT, 16);
  EXPECT_NE(first, nullptr);
  EXPECT_EQ(second, nullptr);
  EXPECT_NE(third, nullptr);
  LocalFree(first);
  LocalFree(third);
}

TEST(SystemTest, VersionAndFlagsDefaultAndFromTheSeam) {
  // Only the low word is compared here; with the seam set, the whole value has to match.
  EXPECT_EQ(GetVersion() & 0xFFFF, 0x5F03u);
  EXPECT_EQ(GetWinFlags() & WF_WINNT, 0u);
  ScopedSeam seam;
  seam->version = 0x0A03;
  seam->winFlags = WF_WINNT;
  EXPECT_EQ(GetVersion(), 0x0A03u);
  EXPECT_EQ(GetWinFlags(), WF_WINNT);
}

TEST(SystemTest, WindowsDirectoryIsTheTemporaryFolder) {
  struct Case {
    const char* tmpdir;
    const char* expected;
  };
  // An unset TMPDIR falls back to /tmp, and a trailing slash is dropped unless the slash is the
  // whole path.
  const Case cases[] = {{nullptr, "/tmp"}, {"/var/tmp/", "/var/tmp"}, {"/", "/"}};
  for (const Case& c : cases) {
    ScopedEnv env("TMPDIR", c.tmpdir);
    char buffer[260];
    EXPECT_EQ(GetWindowsDirectory(buffer, sizeof buffer), strlen(c.expected));
    EXPECT_STREQ(buffer, c.expected);
  }
  ScopedEnv env("TMPDIR", "/a/long/folder");
  char small[4] = "xyz";
  // A path that does not fit gives a result larger than the buffer, so a caller can tell it from
  // success, and leaves an empty string rather than a cut path. The buffer starts as "xyz" to show
  // that it was really emptied.
  EXPECT_GT(GetWindowsDirectory(small, sizeof small), sizeof small);
  EXPECT_STREQ(small, "");
}

// The TEMP values in the environment block.
std::vector<std::string> TempValues() {
  std::vector<std::string> values;
  // rfind from position 0 is a prefix test, so a name that merely contains TEMP does not match;
  // substr(5) then drops the five characters of "TEMP=".
  for (const auto& s : Strings(GetDOSEnvironment()))
    if (s.rfind("TEMP=", 0) == 0) values.push_back(s.substr(5));
  return values;
}

TEST(SystemTest, EnvironmentPassesTheUsersTempAndTheRest) {
  ScopedEnv temp("TEMP", "/my/temp");
  ScopedEnv tmpdir("TMPDIR", "/ignored");
  ScopedEnv marker("FERROX_MARKER", "value with = sign");
  // Comparing the whole list also proves that TEMP appears exactly once and that TMPDIR does not
  // displace it.
  EXPECT_EQ(TempValues(), std::vector<std::string>{"/my/temp"});
  auto strings = Strings(GetDOSEnvironment());
  EXPECT_NE(std::find(strings.begin(), strings.end(), "FERROX_MARKER=value with = sign"), strings.end());
  ScopedSeam seam;
  // The length is given because the literal holds NULs: 4 bytes for A=1 and its NUL, 6 for B=two
  // and its NUL. Without it the string would end after A=1.
  seam->environment = std::string("A=1\0B=two\0", 10);
  EXPECT_EQ(Strings(GetDOSEnvironment()), (std::vector<std::string>{"A=1", "B=two"}));
  seam->environment = std::string("ONLY=x");
  EXPECT_EQ(Strings(GetDOSEnvironment()), (std::vector<std::string>{"ONLY=x"}));
}

// Without a TEMP of the user's (none, or an empty one) the run gets a folder of its own
// under TMPDIR: made with mode 0700 and an unpredictable name on the first look, the same
// on every later one, and removed at the end of the program when nothing was put into it.
// Each case runs in a process of its own, which makes the folder and ends.
TEST(SystemTest, WithoutTempTheRunHasAPrivateFolder) {
  TempDir base;
  struct Case {
    const char* temp;
    bool used;  // a file is put into the folder
  };
  // Folders left by earlier used cases stay in base, so they are remembered here and subtracted
  // when the next case looks for what it added.
  std::vector<std::string> kept;
  for (const Case& c : {Case{nullptr, false}, Case{"", false}, Case{nullptr, true}, Case{nullptr, true}}) {
    SCOPED_TRACE(testing::Message() << (c.temp ? "empty TEMP" : "no TEMP") << (c.used ? ", used" : ""));
    // The child's exit code names the check that failed: 2 for a missing, repeated or changing
    // TEMP, 3 for the wrong parent, 4 for no real directory, 5 for mode or owner. Success must end
    // with exit, not _exit, because only exit runs the handlers that can remove an unused folder.
    EXPECT_EXIT(
        {
          ScopedEnv temp("TEMP", c.temp);
          ScopedEnv tmpdir("TMPDIR", base.path().c_str());
          std::vector<std::string> values = TempValues();
          if (values.size() != 1 || values != TempValues()) _exit(2);
          const std::string& folder = values[0];
          if (folder.rfind(base.path() + "/", 0) != 0) _exit(3);
          struct stat info {};
          if (lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) _exit(4);
          if ((info.st_mode & 07777) != 0700 || info.st_uid != geteuid()) _exit(5);
          if (c.used) WriteFile(folder + "/kept.txt", "mine");
          exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(base.path()))
      if (std::find(kept.begin(), kept.end(), entry.path().string()) == kept.end())
        left.push_back(entry.path().string());
    if (!c.used) {
      // The streamed left[0] is evaluated only when the expectation fails, and then the list has
      // an entry.
      EXPECT_TRUE(left.empty()) << left[0];
      continue;
    }
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(ReadFile(left[0] + "/kept.txt"), "mine");
    struct stat info {};
    ASSERT_EQ(stat(left[0].c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0700u);
    kept.push_back(left[0]);
  }
  // Two runs never share a folder.
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_NE(kept[0], kept[1]);
}

TEST(ModuleTest, OwnFileInTheOemForm) {
  std::string own = OwnExecutableOem();
  char buffer[PATH_MAX];
  EXPECT_EQ(GetModuleFileName(nullptr, buffer, sizeof buffer), static_cast<int>(own.size()));
  EXPECT_EQ(buffer, own);
  EXPECT_EQ(strchr(buffer, '/'), nullptr);
  char small[5];
  // Five bytes hold four characters and the NUL; the result counts the characters copied, not the
  // full length of the path.
  EXPECT_EQ(GetModuleFileName(nullptr, small, sizeof small), 4);
  EXPECT_EQ(std::string(small), own.substr(0, 4));
}

TEST(ModuleTest, MappedFilesAreInUse) {
  std::string own = OwnExecutableOem();
  HMODULE module = GetModuleHandle(own.c_str());
  ASSERT_NE(module, nullptr);
  char buffer[PATH_MAX];
  GetModuleFileName(module, buffer, sizeof buffer);
  EXPECT_EQ(lstrcmpi(buffer, own.c_str()), 0);

  // Reached through a link, the file is the same module, answered under the name asked.
  TempDir dir;
  std::string link = dir.file("alias");
  std::filesystem::create_symlink(std::filesystem::read_symlink("/proc/self/exe"), link);
  HMODULE viaLink = GetModuleHandle(link.c_str());
  EXPECT_EQ(viaLink, module);
  // The handle equals the earlier one, yet the name it answers is now the alias: the latest
  // GetModuleHandle call decides which name is given back.
  GetModuleFileName(viaLink, buffer, sizeof buffer);
  std::string linkOem = link;
  for (char& c : linkOem)
    if (c == '/') c = '\\';
  EXPECT_EQ(std::string(buffer), linkOem);

  WriteFile(dir.file("plain"), "not mapped");
  EXPECT_EQ(GetModuleHandle(dir.file("plain").c_str()), nullptr);
  EXPECT_EQ(GetModuleHandle(dir.file("missing").c_str()), nullptr);
  EXPECT_EQ(GetModuleHandle(""), nullptr);

  ScopedSeam seam;
  // An arbitrary non-null value that is only compared and passed back, never dereferenced here.
  auto fake = reinterpret_cast<HMODULE>(static_cast<uintptr_t>(0x1000));
  seam->moduleHandle = [&](const char* name) { return strcmp(name, "C:\\IN\\USE.DLL") == 0 ? fake : nullptr; };
  seam->moduleFileName = "C:\\IN\\USE.DLL";
  EXPECT_EQ(GetModuleHandle("C:\\IN\\USE.DLL"), fake);
  // While the seam's function is set it replaces the real lookup, so even the running executable,
  // found above, is now unknown.
  EXPECT_EQ(GetModuleHandle(own.c_str()), nullptr);
  GetModuleFileName(fake, buffer, sizeof buffer);
  EXPECT_STREQ(buffer, "C:\\IN\\USE.DLL");
}

TEST(ModuleTest, LibrariesLoadAtRunTime) {
  // Failure is any value below 32, not just null, so handles are compared as numbers.
  for (const char* name : {"CTL3DV2.DLL", "CTL3D.DLL", "libno-such-library.so", ""})
    EXPECT_LT(reinterpret_cast<uintptr_t>(LoadLibrary(name)), 32u) << name;
  HINSTANCE libc = LoadLibrary("libc.so.6");
  ASSERT_GE(reinterpret_cast<uintptr_t>(libc), 32u);
  // The cast passes through void (*)() as a neutral function pointer type; the call itself has to
  // use strlen's true signature.
  auto length = reinterpret_cast<size_t (*)(const char*)>(reinterpret_cast<void (*)()>(GetProcAddress(libc, "strlen")));
  ASSERT_NE(length, nullptr);
  EXPECT_EQ(length("four"), 4u);
  EXPECT_EQ(GetProcAddress(libc, "Ctl3dRegister"), nullptr);
}

TEST(ProfileTest, ZipAssociationFromTheDesktopDatabase) {
  TempDir dir;
  std::filesystem::create_directories(dir.file("bin"));
  std::filesystem::create_directories(dir.file("data/applications"));
  WriteFile(dir.file("bin/xdg-mime"),
            "#!/bin/sh\n[ \"$*\" = \"query default application/zip\" ] && echo ' archiver.desktop'\n");
  std::filesystem::permissions(dir.file("bin/xdg-mime"), std::filesystem::perms::owner_all);
  // The action group comes first with an Exec of its own, so a reader that ignores group headers
  // would return "wrong". From the right line only the program remains, without quotes or
  // arguments.
  WriteFile(dir.file("data/applications/archiver.desktop"),
            "[Desktop Action extract]\nExec=wrong --extract\n\n[Desktop Entry]\nName=Archiver\n"
            "Exec=\"ark-tool\" --batch %f\n");
  // Both search variables point into the temporary folder, which keeps the machine's own desktop
  // files out of the result.
  ScopedEnv data("XDG_DATA_HOME", dir.file("data").c_str());
  ScopedEnv dirs("XDG_DATA_DIRS", dir.file("none").c_str());

  char buffer[261];
  {
    // PATH holds nothing but the script's folder; the script still works because /bin/sh is named
    // in full and both [ and echo are built into the shell.
    ScopedEnv path("PATH", dir.file("bin").c_str());
    EXPECT_EQ(GetProfileString("extensions", "zip", "", buffer, sizeof buffer), 8);
    EXPECT_STREQ(buffer, "ark-tool");
    EXPECT_EQ(GetProfileString("EXTENSIONS", "ZIP", "", buffer, 4), 3);  // cut to the buffer
    EXPECT_STREQ(buffer, "ark");
    EXPECT_EQ(GetProfileString("extensions", "txt", "fallback", buffer, sizeof buffer), 8);
    EXPECT_STREQ(buffer, "fallback");
  }
  {
    // That folder was never created, so the tool cannot be started and the caller's default, here
    // empty, is returned.
    ScopedEnv path("PATH", dir.file("empty").c_str());  // no xdg-mime at all
    EXPECT_EQ(GetProfileString("extensions", "zip", "", buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "");
  }
  ScopedSeam seam;
  seam->profile = [](const char*, const char*, char* out, int) {
    strcpy(out, "unzipper");
    return 8;
  };
  EXPECT_EQ(GetProfileString("extensions", "zip", "", buffer, sizeof buffer), 8);
  EXPECT_STREQ(buffer, "unzipper");
}

TEST(CodePageTest, SeparatorsSwapAndEveryOtherByteStays) {
  const std::pair<std::string, std::string> cases[] = {
      {"/home/me/setup", "\\home\\me\\setup"},
      {"C:\\TEMP\\x", "C:\\TEMP\\x"},
      {"caf\xc3\xa9/\x80\xff", "caf\xc3\xa9\\\x80\xff"},
      {"", ""},
  };
  for (const auto& [ansi, oem] : cases) {
    char buffer[64];
    AnsiToOem(ansi.c_str(), buffer);
    EXPECT_EQ(std::string(buffer), oem);
    OemToAnsi(buffer, buffer);  // in place
    // The round trip does not restore a name that had backslashes: C:\TEMP\x comes back as
    // C:/TEMP/x, so the expected text is the input with every backslash turned.
    std::string back = ansi;
    for (char& c : back)
      if (c == '\\') c = '/';
    EXPECT_EQ(std::string(buffer), back);
  }
  // The counted forms convert exactly length bytes, NULs included.
  char data[6] = {'a', '/', '\0', '/', 'b', 'X'};
  // Both separators lie within the first five bytes, the second one behind the NUL, so stopping at
  // the NUL would miss it. The X at index 5 shows that nothing past the length is touched.
  AnsiToOemBuff(data, data, 5);
  EXPECT_EQ(std::string(data, 6), std::string("a\\\0\\bX", 6));
  // Four bytes are just enough to reach the separator at index 3.
  OemToAnsiBuff(data, data, 4);
  EXPECT_EQ(std::string(data, 6), std::string("a/\0/bX", 6));
}

}  // namespace
