// The X libraries, loaded at run time: libX11 always, Xft (with fontconfig) when present.
//
// The stub links none of them, so that it starts on a machine without X. The headers give
// the types and the signatures; every call goes through the pointers below, which are
// filled by LoadXLibrary and stay valid until the process ends (the libraries are never
// unloaded: Xlib keeps handlers and caches that would dangle).
#pragma once

#include <X11/Xft/Xft.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace x11 {

#define FERROX_XLIB_FUNCTIONS(F)                                                             \
  F(XOpenDisplay) F(XCloseDisplay) F(XDefaultScreen) F(XRootWindow) F(XDisplayWidth)         \
  F(XDisplayHeight) F(XDefaultVisual) F(XDefaultColormap) F(XDefaultDepth)                   \
  F(XConnectionNumber) F(XCreateSimpleWindow) F(XDestroyWindow) F(XMapRaised)                \
  F(XMoveResizeWindow) F(XSelectInput) F(XStoreName) F(XChangeProperty) F(XInternAtoms)      \
  F(XSetWMProtocols) F(XSetTransientForHint) F(XSetWMNormalHints) F(XSetWMHints)             \
  F(XSetClassHint) F(XFree) F(XCreateGC) F(XFreeGC) F(XSetForeground)                        \
  F(XSetLineAttributes) F(XDrawLine) F(XFillRectangle) F(XFillPolygon) F(XFillArc)           \
  F(XDrawArc) F(XDrawLines) F(XCreatePixmap) F(XFreePixmap) F(XCopyArea)                     \
  F(XSetClipRectangles) F(XSetClipMask) F(XLoadQueryFont) F(XFreeFont) F(XSetFont)           \
  F(XDrawString16) F(XTextWidth16) F(XAllocColor) F(XPending) F(XNextEvent) F(XLookupString)     \
  F(XFlush) F(XSetInputFocus) F(XRaiseWindow) F(XCreateFontCursor) F(XDefineCursor)          \
  F(XFreeCursor) F(XConvertSelection) F(XGetWindowProperty) F(XSetIOErrorHandler)            \
  F(XSetErrorHandler) F(XGetDefault) F(XGetSelectionOwner) F(XRefreshKeyboardMapping)        \
  F(XDrawPoints) F(XOpenIM) F(XCloseIM) F(XCreateIC) F(XDestroyIC) F(XSetICFocus)            \
  F(Xutf8LookupString) F(XFilterEvent)

// With fontconfig's, found through Xft's handle (Xft brings fontconfig in): what picks the
// fonts for the characters the dialog font lacks, and FcFini, which frees its caches.
#define FERROX_XFT_FUNCTIONS(F)                                                              \
  F(XftFontOpenName) F(XftFontClose) F(XftDrawCreate) F(XftDrawDestroy) F(XftDrawStringUtf8) \
  F(XftTextExtentsUtf8) F(XftColorAllocValue) F(XftColorFree) F(XftDrawSetClipRectangles)    \
  F(XftDrawSetClip) F(XftCharExists) F(XftFontOpenPattern) F(XftDefaultSubstitute)           \
  F(FcNameParse) F(FcConfigSubstitute) F(FcFontSort) F(FcFontRenderPrepare)                  \
  F(FcPatternGetCharSet) F(FcCharSetHasChar) F(FcFontSetDestroy) F(FcPatternDestroy) F(FcFini)

#define FERROX_X_POINTER(name) decltype(&::name) name = nullptr;

struct XLibrary {
  FERROX_XLIB_FUNCTIONS(FERROX_X_POINTER)
  FERROX_XFT_FUNCTIONS(FERROX_X_POINTER)
  bool hasXft = false;  // every Xft and fontconfig pointer is set
};

#undef FERROX_X_POINTER

// Loads libX11 (and Xft when it loads whole). False when libX11 or one of its functions
// is missing; then nothing of X may be called. FERROX_X11_LIBRARY and FERROX_XFT_LIBRARY,
// when set, name the library files to load instead of the usual ones (a machine that keeps
// them elsewhere; a name that does not load leaves that library out).
bool LoadXLibrary();
// The table, read at every call into X: an inline read of it, not a call of its own.
extern XLibrary library;
inline const XLibrary& X() { return library; }

}  // namespace x11
