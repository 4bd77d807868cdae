// The scripted user and the input helpers (see scripted_user.h).
#include "support/scripted_user.h"

#include <cstring>

#include "platform/wm/driver.h"

// Plays a test's user through the seam's idle hook: each idle call runs one step, which sends
// input to the window manager or moves the clock. The hook captures this object, so the destructor
// clears it.
ScriptedUser::ScriptedUser(PlatformSeam& seam) : seam_(seam) {
  seam_.idle = [this](HWND active) {
    if (next_ >= steps_.size()) return false;
    seen_.push_back(active);
    // next_ moves on before the step runs, so a modal loop opened inside the step goes on with the
    // following one. A step must not call Then, since growing steps_ could move the function being
    // run.
    steps_[next_++](active);
    return true;
  };
}

ScriptedUser::~ScriptedUser() { seam_.idle = nullptr; }

ScriptedUser& ScriptedUser::Then(Step step) {
  steps_.push_back(std::move(step));
  return *this;
}

void SendKey(int virtualKey, bool shift, bool alt) { WmKeyInput(virtualKey, 0, alt, shift); }

void TypeText(const std::string& text) {
  for (char character : text) {
    // Letters use their capital's code as key, so 'a' sends key 0x41 with character 'a'.
    // Characters without a case here, such as '/', go with key 0.
    int key = 0;
    if (character >= 'a' && character <= 'z') key = character - 'a' + 'A';
    else if ((character >= 'A' && character <= 'Z') || (character >= '0' && character <= '9'))
      key = character;
    else if (character == ' ')
      key = VK_SPACE;
    WmKeyInput(key, character, false, character >= 'A' && character <= 'Z');
  }
}

void Click(HWND hwnd, bool shift) {
  RECT rect{};
  GetWindowRect(hwnd, &rect);
  WmClickInput((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2, shift);
}

void CloseWindow(HWND topLevel) { WmCloseInput(topLevel); }

void AdvanceClock(PlatformSeam& seam, DWORD milliseconds) {
  seam.clock = seam.clock.value_or(0) + milliseconds;
}

int RunDialog(const std::vector<BYTE>& bytes, HWND owner, DLGPROC proc) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, static_cast<DWORD>(bytes.size()));
  void* data = GlobalLock(block);
  std::memcpy(data, bytes.data(), bytes.size());
  GlobalUnlock(block);
  // An unwind from the dialog is a jump that runs no destructor on its way: the block is
  // freed here before it goes on to the caller's point.
  CATCHBUF point;
  int result = 0;
  int code = Catch(point, [&] { result = DialogBoxIndirect(nullptr, block, owner, proc); });
  GlobalFree(block);
  // Catch gives 0 on its first return and the thrown code after an unwind, so the normal path
  // falls through to the result.
  if (code) Throw(point, code);
  return result;
}

void WindowTest::SetUp() {
  WmReset();
  seam.clock = 0;
  InstallSeam(&seam);
}

void WindowTest::TearDown() {
  // Resets again so that windows a test left open do not reach the next one.
  WmReset();
  InstallSeam(nullptr);
}
