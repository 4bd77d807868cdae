// What the current pass made, by identity: one entry of an archive must not land on a file
// or folder that another entry made a moment ago under another name.
//
// Windows finds a file under names other than the one it was made under: in another case
// ("a.txt" for "A.txt") and by its short name ("LONG~LMQ.TXT" for "LongFileName.txt",
// "PROG~MPG" for the folder "Program Files Long"). An archive made elsewhere can hold such
// names side by side, and the later entry would replace the earlier one, or put its file
// into the earlier one's folder. So the layer keeps the identity (volume and file number)
// of every file and folder it made since the anchor was set, with the name it was made
// under. A name below the anchor whose file, or one of whose folders, is such a file or
// folder reached under another name is taken: the find answers that it is there, and the
// module query answers that it is in use, so the entry is passed over with the question
// for a file in use whatever the overwrite choice. The same name again is no other name:
// an entry listed twice meets the overwrite question as any existing file does.
//
// Names this layer made are known without a look; only a name not made here (an alias, or
// something that was there before the pass) costs a look at its identity, and a folder's
// answer is kept for the pass.
//
// The same record is the cleanup journal of a file made with --cleanup, whose files are
// needed only while its command runs. From RecordMadeForCleanup on, every file and folder
// made is kept, the folders on the way to the target and the target itself too, and
// nothing is forgotten when the anchor changes. Once the command has ended, CleanUpMade
// opens each name as itself (a link or junction is not followed) and removes it through
// that handle only when it is still one of the files or folders made; a folder only when
// empty, which the system sees to. A file that was replaced since, or a folder that holds
// anything else, stays. The names are taken in the reverse of their sorted order: what lies
// below a folder sorts after the folder's own name, so it is gone when the folder's turn
// comes. A name the pass was given relative is taken from the folder current when the
// recording began, and no folder that is to go may stay the current one: the program goes
// back there first.
#include <map>
#include <set>
#include <string>

#include "platform/win32/dos_internal.h"

namespace dos {

namespace {

std::set<std::wstring> madeNames;                            // as made, '\' separated
std::set<std::pair<uint32_t, uint64_t>> madeFiles;           // their identities
std::map<std::wstring, bool> folderVerdicts;                 // folders looked at: taken?
bool keepAll = false;  // recording for the cleanup

bool IsMade(const w32::FileId& id) { return madeFiles.count({id.volume, id.index}) != 0; }

// Whether name, which exists or not, is a file or folder made here under another name.
bool ReachedUnderOtherName(const std::wstring& name) {
  if (madeNames.count(name)) return false;
  w32::FileId id{};
  return w32::IdentityOf(name, id) && IsMade(id);
}

}  // namespace

void NoteMade(const std::wstring& path, const w32::FileId& id) {
  if (!keepAll && AnchorLength(path) == 0) return;
  madeNames.insert(path);
  madeFiles.insert({id.volume, id.index});
}

void ForgetMade() {
  folderVerdicts.clear();
  if (keepAll) return;
  madeNames.clear();
  madeFiles.clear();
}

void CleanUpMade() {
  w32::ReturnToRememberedFolder();
  for (auto name = madeNames.rbegin(); name != madeNames.rend(); ++name) w32::RemoveIfMade(*name, IsMade);
}

bool LandsOnOtherName(const std::wstring& path, bool lookAtFile) {
  if (madeFiles.empty()) return false;
  size_t start = AnchorLength(path);
  if (start == 0) return false;
  for (size_t i = path.find(L'\\', start + 1); i != std::wstring::npos; i = path.find(L'\\', i + 1)) {
    std::wstring folder = path.substr(0, i);
    auto known = folderVerdicts.find(folder);
    bool taken;
    if (known != folderVerdicts.end()) {
      taken = known->second;
    } else {
      w32::FileId id{};
      bool exists = w32::IdentityOf(folder, id);
      if (!exists) return false;  // nor is anything below it there yet
      taken = !madeNames.count(folder) && IsMade(id);
      folderVerdicts[folder] = taken;
    }
    if (taken) return true;
  }
  return lookAtFile && ReachedUnderOtherName(path);
}

}  // namespace dos

void RecordMadeForCleanup() {
  dos::keepAll = true;
  w32::RememberCurrentFolder();
}
