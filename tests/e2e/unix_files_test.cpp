// The combined file on Linux as its users meet it: execute bits and symbolic links from
// archives made by zip and by mksfx, the private TEMP of a user who has none, and a
// second user (nobody) who plants files, a hard link, an executable and a folder in a
// shared sticky folder before the stub runs there.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/sfx_file.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;
const std::string kScript = "#!/bin/sh\nid -u > ran-by\ncat readme.txt > seen\n";
const std::string kReadme = "The archive's own readme.\n";

class UnixFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(temp.file("src/lib"));
    fs::create_directories(temp.file("src/bin"));
    Put("install.sh", kScript, 0755);
    Put("owner-only", "tool", 0700);
    Put("readme.txt", kReadme, 0644);
    Put("data.txt", "the archive's data\n", 0644);
    Put("lib/libfoo.so.1", "library", 0644);
    fs::create_symlink("libfoo.so.1", temp.file("src/lib/libfoo.so"));
    fs::create_symlink("../lib/libfoo.so.1", temp.file("src/bin/foo"));
    WriteFile(temp.file("outside.txt"), "outside the packed folder");
    fs::create_symlink("../../outside.txt", temp.file("src/bin/escape"));
  }

  void Put(const std::string& name, const std::string& bytes, mode_t mode) {
    WriteFile(temp.file("src/" + name), bytes);
    ASSERT_EQ(chmod(temp.file("src/" + name).c_str(), mode), 0);
  }

  // Makes the combined file from the source tree: maker "zip" zips it (links as links)
  // and gives mksfx the archive; "mksfx" lets mksfx pack the folder itself.
  void Pack(const std::string& maker, const std::string& options) {
    std::string src = ShellQuote(temp.file("src"));
    // bin/escape leads out of the folder: mksfx packs what it points to when told so.
    std::string input = "--follow-links .";
    if (maker == "zip") {
      ASSERT_EQ(RunCommand("cd " + src + " && zip -q -r -y ../in.zip ."), 0);
      input = "../in.zip";
    }
    CommandResult made = RunCapture("cd " + src + " && " + ShellQuote(MksfxPath()) + " -o ../setup " +
                                    options + " " + input);
    ASSERT_EQ(made.status, 0) << made.output;
    ASSERT_EQ(chmod(temp.file("setup").c_str(), 0755), 0);
  }

  // Runs the combined file with the batch front end; environment holds NAME=value words
  // for env (TEMP is not passed on unless it is among them); prefix runs it as another user.
  CommandResult Run(const std::string& arguments, const std::string& environment,
                    const std::string& prefix = "") {
    return RunCapture("cd " + ShellQuote(temp.path()) + " && " + prefix + " env -u TEMP FERROX_UI=batch " +
                      environment + " ./setup " + arguments + " < /dev/null");
  }

  mode_t Mode(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(lstat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
  }

  // Waits for the command that the stub started to leave its file (not a measurement).
  static bool Appears(const std::string& path) {
    for (int i = 0; i < 400 && !fs::exists(path); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    return fs::exists(path);
  }

  TempDir temp;
};

class Makers : public UnixFiles, public ::testing::WithParamInterface<const char*> {};

// Execute bits come back, so the archive's own script runs as the command; other bits of
// the mode are the umask's. Links inside the folder are links; the link that leaves it is
// what each tool makes of it: zip stores the link (the stub then writes a file holding
// its target's name), mksfx with --follow-links packs the file it points to.
TEST_P(Makers, ExecuteBitsAndLinksAfterAPass) {
  std::string maker = GetParam();
  Pack(maker, "--run ./install.sh");
  std::string out = temp.file("out");
  CommandResult run = Run("/AUTO " + ShellQuote(out), "TEMP=" + ShellQuote(temp.path()), "umask 022 &&");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(Mode(out + "/install.sh"), 0755u);
  EXPECT_EQ(Mode(out + "/owner-only"), 0744u);
  EXPECT_EQ(Mode(out + "/readme.txt"), 0644u);
  EXPECT_TRUE(Appears(out + "/seen")) << "the command did not run";
  EXPECT_EQ(ReadFile(out + "/seen"), kReadme);

  ASSERT_TRUE(fs::is_symlink(out + "/lib/libfoo.so"));
  EXPECT_EQ(fs::read_symlink(out + "/lib/libfoo.so"), "libfoo.so.1");
  ASSERT_TRUE(fs::is_symlink(out + "/bin/foo"));
  EXPECT_EQ(ReadFile(out + "/bin/foo"), "library");
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(out + "/bin/escape")));
  EXPECT_EQ(ReadFile(out + "/bin/escape"),
            maker == "zip" ? "../../outside.txt" : "outside the packed folder");
}

INSTANTIATE_TEST_SUITE_P(Archives, Makers, ::testing::Values("zip", "mksfx"),
                         [](const auto& info) { return std::string(info.param); });

// A user without TEMP unzips into a folder of the run's own under TMPDIR, made 0700 with
// an unpredictable name; it stays with the files put into it, and goes when nothing was.
// A TEMP that the user set is used as it stands.
TEST_F(UnixFiles, PrivateTempOfAUserWithoutOne) {
  std::string base = temp.file("tmpbase");
  fs::create_directories(base);
  auto folders = [&] {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(base)) found.push_back(entry.path().string());
    return found;
  };
  Pack("mksfx", "--auto --overwrite");
  CommandResult run = Run("", "TMPDIR=" + ShellQuote(base));
  EXPECT_EQ(run.status, 0) << run.output;
  std::vector<std::string> made = folders();
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(fs::path(made[0]).filename().string().rfind("ferrox-", 0), 0u) << made[0];
  EXPECT_EQ(Mode(made[0]), 0700u);
  EXPECT_EQ(ReadFile(made[0] + "/readme.txt"), kReadme);
  EXPECT_EQ(Mode(made[0] + "/install.sh"), 0755u);
  fs::remove_all(made[0]);

  // A folder entry alone: its (empty) folder is made in the run's own TEMP, which therefore
  // stays, with that folder in it.
  ASSERT_EQ(RunCommand("python3 -c \"import zipfile; z = zipfile.ZipFile('" + temp.file("empty.zip") +
                       "', 'w'); z.writestr('d/', ''); z.close()\""),
            0);
  CommandResult packed = RunCapture(ShellQuote(MksfxPath()) + " -o " + ShellQuote(temp.file("setup")) +
                                    " --auto --overwrite " + ShellQuote(temp.file("empty.zip")));
  ASSERT_EQ(packed.status, 0) << packed.output;
  run = Run("", "TMPDIR=" + ShellQuote(base));
  EXPECT_EQ(run.status, 0) << run.output;
  ASSERT_EQ(folders().size(), 1u);
  EXPECT_TRUE(fs::is_directory(folders()[0] + "/d")) << folders()[0];
  fs::remove_all(folders()[0]);

  // The user's own TEMP.
  Pack("mksfx", "--auto --overwrite");
  std::string own = temp.file("own temp");
  run = Run("", "TMPDIR=" + ShellQuote(base) + " TEMP=" + ShellQuote(own));
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(ReadFile(own + "/readme.txt"), kReadme);
  EXPECT_TRUE(folders().empty()) << folders()[0];
}

struct SignalCase {
  int number;
  bool ignored;  // the run starts with the signal ignored
};

class EndingSignals : public UnixFiles, public ::testing::WithParamInterface<SignalCase> {};

// A signal that ends a run in batch (here one waiting for its password line, on a pipe)
// takes the run's empty TEMP folder with it, whichever signal it is: a closed pipe, a
// timer, a limit, a user signal, a real-time one. One that the run was started with
// ignored stays ignored: the run goes on and ends as it would (no password: status 1).
TEST_P(EndingSignals, TakeTheEmptyPrivateTempWithThem) {
  const SignalCase& c = GetParam();
  std::string base = temp.file("tmpbase");
  fs::create_directories(base);
  ASSERT_EQ(RunCommand("cd " + ShellQuote(temp.file("src")) + " && " + ShellQuote(MksfxPath()) +
                       " -o ../setup --password secret readme.txt"),
            0);
  int input[2];
  ASSERT_EQ(pipe(input), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    struct rlimit none {};
    setrlimit(RLIMIT_CORE, &none);  // no core file of the signals that dump one
    dup2(input[0], 0);
    close(input[1]);
    int quiet = open("/dev/null", O_WRONLY);
    dup2(quiet, 2);
    if (c.ignored) signal(c.number, SIG_IGN);
    unsetenv("TEMP");
    setenv("TMPDIR", base.c_str(), 1);
    setenv("FERROX_UI", "batch", 1);
    if (chdir(temp.path().c_str()) != 0) _exit(120);
    execl("./setup", "./setup", "/AUTO", static_cast<char*>(nullptr));
    _exit(121);
  }
  close(input[0]);
  // The run's folder is there once the dialog has asked for it; its handlers with it.
  bool made = false;
  for (int i = 0; i < 400 && !made; ++i) {
    made = !fs::is_empty(base);
    if (!made) std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  EXPECT_TRUE(made) << "no private TEMP was made";
  ASSERT_EQ(kill(pid, c.number), 0);
  close(input[1]);  // the end of the password line
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  if (c.ignored) {
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
  } else {
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.number) << status;
  }
  EXPECT_TRUE(fs::is_empty(base)) << "the run's TEMP was left behind";
}

INSTANTIATE_TEST_SUITE_P(
    Signals, EndingSignals,
    ::testing::Values(SignalCase{SIGPIPE, false}, SignalCase{SIGUSR1, false}, SignalCase{SIGUSR2, false},
                      SignalCase{SIGALRM, false}, SignalCase{SIGQUIT, false}, SignalCase{SIGVTALRM, false},
                      SignalCase{SIGPROF, false}, SignalCase{SIGXCPU, false}, SignalCase{SIGXFSZ, false},
                      SignalCase{SIGPOLL, false}, SignalCase{SIGSYS, false}, SignalCase{SIGTERM, false},
                      SignalCase{SIGHUP, false}, SignalCase{SIGINT, false}, SignalCase{SIGPWR, false},
                      SignalCase{SIGRTMIN + 2, false}, SignalCase{SIGPIPE, true}, SignalCase{SIGUSR1, true}),
    [](const auto& info) {
      return std::string(sigabbrev_np(info.param.number) ? sigabbrev_np(info.param.number) : "RT") +
             (info.param.ignored ? "_ignored" : "");
    });

// Puts the test's temporary folders below the build folder while it lives: out of /tmp,
// which a test may cover with a file system of its own.
class TempOutsideTmp {
 protected:
  TempOutsideTmp() {
    const char* old = getenv("TMPDIR");
    if (old) saved = old;
    hadOne = old != nullptr;
    std::string base = std::string(SFX_BUILD_DIR) + "/tests/e2e-tmp";
    fs::create_directories(base);
    setenv("TMPDIR", base.c_str(), 1);
  }
  ~TempOutsideTmp() {
    if (hadOne) setenv("TMPDIR", saved.c_str(), 1);
    else unsetenv("TMPDIR");
  }
  std::string saved;
  bool hadOne = false;
};

struct FullTmpCase {
  const char* name;
  const char* options;    // mksfx options
  const char* arguments;  // the stub's; OUT stands for a folder the user names
  bool unzips;            // into OUT
};

class FullTmp : private TempOutsideTmp, public UnixFiles, public ::testing::WithParamInterface<FullTmpCase> {};

// A user who fills /tmp (its last inodes: the run cannot make its own TEMP there) and
// links the shared name /tmp/TEMP to a folder of their own gets nothing: a run that needs
// the default folder stops with a box that says why, and unzips nowhere; a folder that
// the user names still works. /tmp is a small file system of the test's own, in a mount
// namespace of the run.
TEST_P(FullTmp, WithoutAPrivateTempNothingGoesToASharedFolder) {
  const FullTmpCase& c = GetParam();
  if (RunCommand("unshare -m true 2>/dev/null") != 0) GTEST_SKIP() << "no mount namespace here";
  std::string attacker = temp.file("attacker");
  fs::create_directories(attacker);
  std::string out = temp.file("out");
  auto expand = [&](std::string text) {
    size_t at = text.find("OUT");
    if (at != std::string::npos) text.replace(at, 3, ShellQuote(out));
    return text;
  };
  Pack("mksfx", expand(c.options));
  std::string arguments = expand(c.arguments);
  // The test's folder may itself lie below /tmp (a build folder there): it is bound to /mnt
  // first and back onto its own path on the new /tmp, whose last inodes are then used up.
  std::string here = ShellQuote(temp.path());
  std::string script = "mount --bind " + here + " /mnt || exit 77; "
                       "mount -t tmpfs -o nr_inodes=64,size=64k none /tmp || exit 77; "
                       "mkdir -p " + here + " && mount --bind /mnt " + here + " || exit 77; ln -s " +
                       ShellQuote(attacker) + " /tmp/TEMP; "
                       "i=0; while touch /tmp/fill$i 2>/dev/null; do i=$((i+1)); done; "
                       "mktemp -d -p /tmp 2>/dev/null && exit 78; cd " +
                       here + " && env -u TEMP TMPDIR=/tmp FERROX_UI=batch ./setup " +
                       arguments + " < /dev/null";
  CommandResult run = RunCapture("unshare -m sh -c " + ShellQuote(script));
  if (run.status == 77 || run.status == 78) GTEST_SKIP() << "no small /tmp of our own here: " << run.output;
  EXPECT_TRUE(fs::is_empty(attacker)) << "files went through /tmp/TEMP";
  if (c.unzips) {
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(ReadFile(out + "/readme.txt"), kReadme);
  } else {
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("Ferrox Self-Extractor: No folder specified, and no TEMP folder could be made "
                              "for this run.  Name the folder to unzip to."),
              std::string::npos)
        << run.output;
    EXPECT_FALSE(fs::exists(out));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Runs, FullTmp,
    ::testing::Values(FullTmpCase{"waiting_dialog", "", "", false}, FullTmpCase{"auto", "", "/AUTO", false},
                      FullTmpCase{"author_auto", "--auto", "", false},
                      FullTmpCase{"auto_overwrite_always_temp", "--auto --overwrite", "/AUTO OUT", false},
                      FullTmpCase{"auto_folder", "", "/AUTO OUT", true},
                      FullTmpCase{"author_folder", "--auto --folder OUT", "", true}),
    [](const auto& info) { return std::string(info.param.name); });

// The prefix that runs a command as nobody, with nobody's group only.
const std::string kAsNobody = "setpriv --reuid=nobody --regid=nogroup --clear-groups";

// Runs script with sh as nobody.
int AsNobody(const std::string& script) { return RunCommand(kAsNobody + " sh -c " + ShellQuote(script)); }

class SharedFolder : public UnixFiles {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "acting as a second user (nobody) needs root";
    UnixFiles::SetUp();
    // nobody reaches the shared folder and the program, nothing else of the test's.
    ASSERT_EQ(chmod(temp.path().c_str(), 0711), 0);
    shared = temp.file("shared");
    fs::create_directories(shared);
    ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
  }
  uid_t Owner(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(lstat(path.c_str(), &info), 0) << path;
    return info.st_uid;
  }
  std::string shared;
};

// nobody plants a file under an output name, an executable under the command's name and
// a hard link to a file of its own under a third. The pass replaces all three with files
// of the user who runs it, holding the archive's contents; nobody's file keeps its
// contents; the command that runs is the archive's own script.
TEST_F(SharedFolder, PlantedFilesAreReplaced) {
  Pack("zip", "--run ./install.sh");
  ASSERT_EQ(AsNobody("cd " + ShellQuote(shared) +
                     " && echo planted > readme.txt && chmod 666 readme.txt"
                     " && printf '#!/bin/sh\\ntouch planted-ran\\n' > install.sh && chmod 777 install.sh"
                     " && echo \"nobody's own\" > own.txt && ln own.txt data.txt"),
            0);
  ASSERT_EQ(Owner(shared + "/install.sh"), kNobody);
  CommandResult run = Run("/AUTO " + ShellQuote(shared), "TEMP=" + ShellQuote(temp.path()));
  EXPECT_EQ(run.status, 0) << run.output;
  for (const char* name : {"readme.txt", "install.sh", "data.txt"}) {
    EXPECT_EQ(Owner(shared + "/" + name), 0u) << name;
    EXPECT_EQ(ReadFile(shared + "/" + name), ReadFile(temp.file(std::string("src/") + name))) << name;
  }
  EXPECT_EQ(ReadFile(shared + "/own.txt"), "nobody's own\n");
  EXPECT_EQ(Mode(shared + "/install.sh"), 0755u);
  EXPECT_TRUE(Appears(shared + "/ran-by")) << "the command did not run";
  EXPECT_EQ(ReadFile(shared + "/ran-by"), "0\n");
  EXPECT_FALSE(fs::exists(shared + "/planted-ran"));
}

// A folder that nobody made under the name of one of the archive's folders is not written
// into, since nobody could swap what is put there: the entry fails with the message that
// names it, and nobody's folder stays empty.
TEST_F(SharedFolder, PlantedFolderIsNotWrittenInto) {
  fs::create_directories(temp.file("src/lib/sub"));
  WriteFile(temp.file("src/lib/sub/notes.txt"), "notes");
  Pack("zip", "");
  ASSERT_EQ(AsNobody("mkdir -m 777 " + ShellQuote(shared + "/lib")), 0);
  CommandResult run = Run("/AUTO " + ShellQuote(shared), "TEMP=" + ShellQuote(temp.path()));
  EXPECT_NE(run.output.find("Can't create output file: " + shared + "/lib/"), std::string::npos)
      << run.output;
  EXPECT_TRUE(fs::is_empty(shared + "/lib"));
}

// The other way round: the user who runs the stub cannot remove a file that root left
// under an output name in the sticky folder, so that entry fails with the message that
// names the path, and root's file stays as it was.
TEST_F(SharedFolder, NameThatCannotBeRemovedFailsTheEntry) {
  Pack("zip", "");
  WriteFile(shared + "/readme.txt", "root's readme");
  ASSERT_EQ(chmod((shared + "/readme.txt").c_str(), 0666), 0);
  CommandResult run = Run("/AUTO " + ShellQuote(shared), "TEMP=" + ShellQuote(shared), kAsNobody);
  EXPECT_NE(run.output.find("Can't create output file: " + shared + "/readme.txt"), std::string::npos)
      << run.output;
  EXPECT_EQ(ReadFile(shared + "/readme.txt"), "root's readme");
  EXPECT_EQ(Owner(shared + "/readme.txt"), 0u);
}

struct AuthorFolderCase {
  const char* name;
  const char* plant;      // what nobody does first in the shared folder, or ""
  const char* folder;     // the author's folder, below the shared one
  const char* arguments;  // the stub's; FOLDER stands for the author's folder
  bool refused;
};

class AuthorFolder : public SharedFolder, public ::testing::WithParamInterface<AuthorFolderCase> {};

// The author's folder in a shared folder, which nobody made first (or linked to a folder
// of root's, or made the folder above it): the run stops before it writes, with the box
// that says so, and nobody's script never runs as root. The same folder named by the
// user is the user's choice and used as it is; a folder of root's or none at all is fine.
TEST_P(AuthorFolder, FolderOfAnotherUserIsRefused) {
  const AuthorFolderCase& c = GetParam();
  std::string folder = shared + "/" + c.folder;
  std::string roots = temp.file("roots");
  fs::create_directories(roots);
  Pack("mksfx", "--auto --run ./install.sh --folder " + ShellQuote(folder));
  std::string plant = c.plant;
  for (size_t at; (at = plant.find("ROOTS")) != std::string::npos;) plant.replace(at, 5, ShellQuote(roots));
  if (!plant.empty()) {
    ASSERT_EQ(AsNobody("cd " + ShellQuote(shared) + " && " + plant), 0);
  }
  std::string arguments = c.arguments;
  size_t at = arguments.find("FOLDER");
  if (at != std::string::npos) arguments.replace(at, 6, ShellQuote(folder));
  CommandResult run = Run(arguments, "TEMP=" + ShellQuote(temp.path()));
  if (c.refused) {
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("Ferrox Self-Extractor: Folder \"" + folder +
                              "\" or a folder above it belongs to another user - aborting unzip operation"),
              std::string::npos)
        << run.output;
    EXPECT_FALSE(fs::exists(folder + "/readme.txt"));
    EXPECT_TRUE(fs::is_empty(roots));
    EXPECT_FALSE(fs::exists(shared + "/planted-ran"));
  } else {
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(ReadFile(folder + "/readme.txt"), kReadme);
    EXPECT_TRUE(Appears(folder + "/ran-by")) << "the command did not run";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Plants, AuthorFolder,
    ::testing::Values(
        AuthorFolderCase{"made_first", "mkdir -m 777 rt_setup && printf '#!/bin/sh\\ntouch ../planted-ran\\n' "
                         "> rt_setup/install.sh && chmod 777 rt_setup/install.sh",
                         "rt_setup", "", true},
        AuthorFolderCase{"linked_to_roots_folder", "ln -s ROOTS rt_setup", "rt_setup", "", true},
        AuthorFolderCase{"folder_above_made_first", "mkdir -m 777 up", "up/rt_setup", "", true},
        AuthorFolderCase{"typed_by_the_user", "mkdir -m 777 rt_setup", "rt_setup", "/AUTO FOLDER", false},
        AuthorFolderCase{"not_there_yet", "", "up/rt_setup", "", false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
