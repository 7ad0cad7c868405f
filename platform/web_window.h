// The browser's window: the page's canvas in place of the SDL window, for the web face (web/).
// The page's script drives it: input becomes window messages through WebSend, and every frame
// WebTick delivers the timer ticks that fell due and WebFrame hands over the picture to show.
// Only the web face includes this header.
#pragma once

#include <cstdint>
#include <string>

// Delivers one message on the page's thread (the window thread), then the paint that an
// invalidation asked for. Nothing once the window has closed.
void WebSend(int code, int x, int y, int timerId);
// Delivers the timer ticks due by the page's clock, in time order, and a pending paint.
void WebTick();
// The surface as shown (turned unless portrait), at the scale the face draws at, as RGBA bytes
// when it changed since the last frame, else null; width and height then hold its size.
const uint8_t* WebFrame(int& width, int& height);
// The surface point shown at (x, y) of the unscaled picture; false outside the surface.
bool WebPointToSurface(int x, int y, int& surfaceX, int& surfaceY);
// True once the calculator was turned off (its window closed).
bool WebClosed();
// The page's clipboard: the text of the browser's clipboard, before a paste runs.
void WebClipboardReceived(const std::u16string& text);
// The face drew outside a message (a window command): the next frame shows it.
void WebSurfaceChanged();
