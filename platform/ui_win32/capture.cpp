/*
 * Copies a window's rectangle from the screen into a memory bitmap and writes it as an
 * uncompressed BMP: file header, info header, pixel rows. Since the pixels come from the screen,
 * not from the window, it is first brought to the front and given time to paint.
 */
#include "capture.h"

#include "errors.h"
#include "whole_file.h"
#include "window.h"

namespace platform::win32 {

bool saveWindowPicture(HWND window, const std::string& bmpPath) {
    SetForegroundWindow(window);
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    // The display maps and exposes the window in its own time.
    for (int i = 0; i < 40; ++i) {
        // Forty rounds of 25 ms make about a second. Messages are handled in between because a
        // window of this thread could not paint during one long sleep.
        processPendingMessages();
        Sleep(25);
    }
    RECT r{};
    if (!GetWindowRect(window, &r)) return false;
    const int width = r.right - r.left, height = r.bottom - r.top;
    if (width <= 0 || height <= 0) return false;

    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;  // bottom-up, as a BMP file keeps its rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    bool ok = bitmap != nullptr;
    if (ok) {
        HGDIOBJ old = SelectObject(memory, bitmap);
        ok = BitBlt(memory, 0, 0, width, height, screen, r.left, r.top, SRCCOPY) != FALSE;
        // GDI may batch its drawing, so it is flushed before the pixels are read directly through
        // bits.
        GdiFlush();
        SelectObject(memory, old);
    }
    // BMP rows are padded to a multiple of 4 bytes: 5 pixels take 15 bytes, so the stride is 16.
    const DWORD stride = ((static_cast<DWORD>(width) * 3 + 3) / 4) * 4;
    const DWORD imageSize = stride * static_cast<DWORD>(height);
    if (ok) {
        BITMAPFILEHEADER file{};
        file.bfType = 0x4D42;  // "BM"
        file.bfOffBits = sizeof file + sizeof info.bmiHeader;
        file.bfSize = file.bfOffBits + imageSize;
        info.bmiHeader.biSizeImage = imageSize;
        std::string bytes(reinterpret_cast<const char*>(&file), sizeof file);
        bytes.append(reinterpret_cast<const char*>(&info.bmiHeader), sizeof info.bmiHeader);
        bytes.append(static_cast<const char*>(bits), imageSize);
        try {
            writeFileReplacing(bmpPath, bytes.data(), bytes.size());
        } catch (const AppError&) {
            ok = false;
        }
    }
    // The bitmap owns the memory behind bits, so it is deleted after the pixels have been copied
    // out.
    if (bitmap) DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return ok;
}

}  // namespace platform::win32
