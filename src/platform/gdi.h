// Drawing: device contexts, fonts, colours and text output, the subset the meter paints with.
#pragma once

#include "platform/user.h"

struct HGDIOBJ__;
using HGDIOBJ = HGDIOBJ__*;
using HFONT = HGDIOBJ;
using COLORREF = DWORD;

constexpr int LOGPIXELSX = 88;
constexpr int LOGPIXELSY = 90;
constexpr int COLOR_HIGHLIGHT = 13;
constexpr int COLOR_HIGHLIGHTTEXT = 14;
constexpr UINT TA_TOP = 0;
constexpr UINT TA_CENTER = 6;
constexpr UINT ETO_OPAQUE = 0x0002;
constexpr UINT ETO_CLIPPED = 0x0004;

// The 3.x font description: 50 bytes, the face name last.
struct LOGFONT {
  int16_t lfHeight;
  int16_t lfWidth;
  int16_t lfEscapement;
  int16_t lfOrientation;
  int16_t lfWeight;
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  BYTE lfPitchAndFamily;
  char lfFaceName[32];
};
static_assert(sizeof(LOGFONT) == 50);

HDC CreateDC(const char* driver, const char* device, const char* output, const void* init);
BOOL DeleteDC(HDC hdc);
int GetDeviceCaps(HDC hdc, int index);
HFONT CreateFontIndirect(const LOGFONT* font);
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object);  // the object put out, null on failure
BOOL DeleteObject(HGDIOBJ object);
COLORREF GetSysColor(int index);
COLORREF SetBkColor(HDC hdc, COLORREF colour);    // the previous colour
COLORREF SetTextColor(HDC hdc, COLORREF colour);  // the previous colour
COLORREF GetBkColor(HDC hdc);
UINT SetTextAlign(HDC hdc, UINT align);
DWORD GetTextExtent(HDC hdc, const char* text, int length);  // high word height, low width
BOOL ExtTextOut(HDC hdc, int x, int y, UINT options, const RECT* rect, const char* text,
                UINT length, const int* dx);
