// The main and the password dialog, control by control, and their template encoding.
#include "dialog_templates.h"

#include <cstring>

namespace {

constexpr uint8_t BUTTON = 0x80;
constexpr uint8_t EDIT = 0x81;
constexpr uint8_t STATIC = 0x82;

// The dialog manager's own ids of the buttons that end a dialog.
constexpr uint16_t IDOK = 1;
constexpr uint16_t IDCANCEL = 2;

// WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_3DLOOK
constexpr uint32_t DIALOG_STYLE = 0x90C800C4;
// WS_CHILD | WS_VISIBLE | WS_GROUP | SS_LEFT
constexpr uint32_t LABEL = 0x50020000;
// WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL
constexpr uint32_t FIELD = 0x50810080;
// WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_PASSWORD | ES_AUTOHSCROLL
constexpr uint32_t PASSWORD_FIELD = 0x508100A0;
// WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX
constexpr uint32_t CHECK_BOX = 0x50010003;
// WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON
constexpr uint32_t DEFAULT_BUTTON = 0x50010001;
// WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON
constexpr uint32_t PUSH_BUTTON = 0x50010000;
// WS_CHILD | WS_VISIBLE | WS_GROUP | SS_CENTER | SS_NOPREFIX
constexpr uint32_t STATUS_LINE = 0x50020081;
// WS_CHILD | WS_VISIBLE | WS_BORDER
constexpr uint32_t METER = 0x50800000;

// Template order is the tab order: Help comes before About although it stands below it.
const ControlSpec mainControls[] = {
    // The introduction, two lines high.
    {101, "IDC_INTRO", STATIC, nullptr, LABEL, 6, 6, 162, 19, ""},
    {105, "IDC_FOLDER_LABEL", STATIC, nullptr, LABEL, 6, 27, 74, 8, "Unzip To &Folder: "},
    {106, "IDC_FOLDER", EDIT, nullptr, FIELD, 6, 39, 162, 12, ""},  // first tab stop: focused
    {102, "IDC_OVERWRITE", BUTTON, nullptr, CHECK_BOX, 6, 56, 161, 10,
     "&Overwrite Files Without Prompting"},
    {111, "IDC_RUN", BUTTON, nullptr, CHECK_BOX, 6, 70, 166, 10, ""},  // run check box
    {IDOK, nullptr, BUTTON, nullptr, DEFAULT_BUTTON, 174, 6, 50, 14, "&Unzip"},
    {113, "IDC_RUN_ARCHIVER", BUTTON, nullptr, PUSH_BUTTON, 174, 24, 50, 14, "Run &Ferrox"},
    {IDCANCEL, nullptr, BUTTON, nullptr, PUSH_BUTTON, 174, 42, 50, 14, "&Close"},
    {104, "IDC_HELP", BUTTON, nullptr, PUSH_BUTTON, 174, 78, 50, 14, "&Help"},
    {112, "IDC_ABOUT", BUTTON, nullptr, PUSH_BUTTON, 174, 60, 50, 14, "&About"},
    // A command too long for the run check box's label, on a line of its own under it.
    {103, "IDC_LONG_COMMAND", STATIC, nullptr, LABEL, 17, 82, 153, 8, ""},
    // The status line and the meter share the bottom strip; one is shown at a time.
    {109, "IDC_STATUS_LINE", STATIC, nullptr, STATUS_LINE, 0, 101, 230, 8, ""},
    {201, "IDC_METER", 0, "meter", METER, 6, 98, 218, 12, ""},
};

const ControlSpec passwordControls[] = {
    {401, "IDC_PASSWORD_PROMPT", STATIC, nullptr, LABEL, 6, 6, 174, 24,
     "This self-extracting Zip file is password protected.\n\nPlease type the &password:"},
    {402, "IDC_PASSWORD", EDIT, nullptr, PASSWORD_FIELD, 6, 38, 174, 12, ""},
    {IDOK, nullptr, BUTTON, nullptr, DEFAULT_BUTTON, 35, 56, 50, 14, "OK"},
    {IDCANCEL, nullptr, BUTTON, nullptr, PUSH_BUTTON, 101, 56, 50, 14, "Cancel"},
};

void PutWord(std::vector<uint8_t>& out, uint16_t value) {
  out.push_back(value & 0xFF);
  out.push_back(value >> 8);
}

void PutLong(std::vector<uint8_t>& out, uint32_t value) {
  PutWord(out, value & 0xFFFF);
  PutWord(out, value >> 16);
}

void PutText(std::vector<uint8_t>& out, const char* text) {
  out.insert(out.end(), text, text + std::strlen(text) + 1);
}

}  // namespace

const DialogSpec mainDialogSpec = {
    DIALOG_STYLE, 94, 23, 230, 114, "", 8, "MS Sans Serif", mainControls,
    static_cast<uint8_t>(sizeof mainControls / sizeof mainControls[0])};

const DialogSpec passwordDialogSpec = {
    DIALOG_STYLE, 71, 71, 186, 76, "Ferrox Self-Extractor - Password", 8, "MS Sans Serif",
    passwordControls, static_cast<uint8_t>(sizeof passwordControls / sizeof passwordControls[0])};

std::vector<uint8_t> EncodeTemplate(const DialogSpec& dialog) {
  std::vector<uint8_t> out;
  PutLong(out, dialog.style);
  out.push_back(dialog.controlCount);
  PutWord(out, dialog.x);
  PutWord(out, dialog.y);
  PutWord(out, dialog.cx);
  PutWord(out, dialog.cy);
  PutText(out, "");  // no menu
  PutText(out, "");  // the standard dialog class
  PutText(out, dialog.caption);
  PutWord(out, dialog.pointSize);  // present because the style has DS_SETFONT
  PutText(out, dialog.faceName);
  for (int i = 0; i < dialog.controlCount; ++i) {
    const ControlSpec& control = dialog.controls[i];
    PutWord(out, control.x);
    PutWord(out, control.y);
    PutWord(out, control.cx);
    PutWord(out, control.cy);
    PutWord(out, control.id);
    PutLong(out, control.style);
    if (control.classByte) out.push_back(control.classByte);
    else PutText(out, control.className);
    PutText(out, control.text);
    out.push_back(0);  // no extra bytes
  }
  return out;
}
