/*
 * Measures the wrapped message and its button once, from the font and the screen's size, then
 * opens a window of that fixed size and blocks in its own event loop until an event closes it. The
 * text and button are drawn only in answer to Expose, from those same measurements, and clicks are
 * tested against the same button rectangle. With no font the list of lines stays empty, which
 * keeps the text code from touching the null font.
 */
#include "compat/message_window.h"

#include "compat/ignored_x_errors.h"

#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace
{
// The core fonts to write with, best first; a server may lack "fixed", or every font.
XFontStruct* loadFont(Display* display)
{
    // XLoadQueryFont gives null for a name the server can't match, so the next is tried; the
    // caller frees the font returned.
    for (const char* name :
         {"fixed", "-*-*-medium-r-normal-*-*-*-*-*-*-*-iso8859-1", "-*-*-*-*-*-*-*-*-*-*-*-*-iso8859-1"})
        if (XFontStruct* font = XLoadQueryFont(display, name))
            return font;
    return nullptr;
}

// The message's lines, each broken between words where it is wider than `width`.
std::vector<std::string> wrappedLines(const std::string& text, XFontStruct* font, int width)
{
    std::vector<std::string> lines;
    std::istringstream paragraphs(text);
    for (std::string paragraph; std::getline(paragraphs, paragraph);)
    {
        // Reading by words folds runs of spaces into one and drops indentation.
        std::istringstream words(paragraph);
        std::string line;
        for (std::string word; words >> word;)
        {
            std::string longer = line;
            if (!longer.empty())
                longer += ' ';
            longer += word;
            // A single word wider than the limit goes on a line of its own, unbroken; testing for
            // an empty line avoids a blank one before it.
            if (!line.empty() && XTextWidth(font, longer.c_str(), static_cast<int>(longer.size())) > width)
            {
                lines.push_back(line);
                line = word;
            }
            else
                line = std::move(longer);
        }
        // Adds the last words, or an empty line for an empty paragraph, so blank lines in the
        // message survive.
        lines.push_back(line);
    }
    return lines;
}
}  // namespace

void showMessageWindow(Display* display, const std::string& message)
{
    const int screen = DefaultScreen(display);
    const int screenWidth = DisplayWidth(display, screen);
    const int screenHeight = DisplayHeight(display, screen);
    constexpr int kMargin = 16;
    // Room for a window manager's frame, so that the whole window shows.
    constexpr int kFrame = 32;
    constexpr int kWidestText = 640;

    XFontStruct* font = loadFont(display);
    // A screen 320 wide leaves 320 - 32 - 32 = 256 for text; from 704 up, the limit of 640 holds.
    const int textWidth = std::min(kWidestText, screenWidth - kFrame - 2 * kMargin);
    const std::vector<std::string> lines = font ? wrappedLines(message, font, textWidth) : std::vector<std::string>{};
    const int lineHeight = font ? font->ascent + font->descent + 2 : 0;
    // Call only with a font loaded.
    const auto widthOf = [&](const std::string& text)
    { return XTextWidth(font, text.c_str(), static_cast<int>(text.size())); };
    int widest = 0;
    for (const std::string& line : lines)
        widest = std::max(widest, widthOf(line));

    const std::string label = "Close";
    const int buttonWidth = font ? widthOf(label) + 2 * kMargin : 64;
    const int buttonHeight = font ? lineHeight + 10 : 24;
    // Without a font this gives 64 + 32 = 96, and the height is 16 + 0 + 24 + 16 = 56, with the
    // button at (16, 16).
    const int width = std::max(widest, buttonWidth) + 2 * kMargin;
    const int textHeight = lines.empty() ? 0 : static_cast<int>(lines.size()) * lineHeight + kMargin;
    const int height = kMargin + textHeight + buttonHeight + kMargin;
    const int buttonX = (width - buttonWidth) / 2;
    const int buttonY = height - kMargin - buttonHeight;

    const ::Window window =
        XCreateSimpleWindow(display, RootWindow(display, screen), std::max(0, (screenWidth - width) / 2),
                            std::max(0, (screenHeight - height) / 2), static_cast<unsigned>(width),
                            static_cast<unsigned>(height), 0, BlackPixel(display, screen), WhitePixel(display, screen));
    XStoreName(display, window, "Velbora");
    XClassHint classHint{const_cast<char*>("velbora"), const_cast<char*>("Velbora")};
    XSetClassHint(display, window, &classHint);
    XSizeHints size{};
    // Equal minimum and maximum sizes ask the window manager not to resize it, as the layout is
    // never computed again.
    size.flags = PPosition | PMinSize | PMaxSize;
    size.min_width = size.max_width = width;
    size.min_height = size.max_height = height;
    XSetWMNormalHints(display, window, &size);
    // Registering this makes the window manager's close arrive as a ClientMessage, which the loop
    // can answer.
    Atom closeRequest = XInternAtom(display, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(display, window, &closeRequest, 1);
    // Selected before mapping, or the first MapNotify and Expose could be missed.
    XSelectInput(display, window, ExposureMask | KeyPressMask | ButtonReleaseMask | StructureNotifyMask);
    GC gc = XCreateGC(display, window, 0, nullptr);
    if (font)
        XSetFont(display, gc, font->fid);
    // A new GC draws with pixel 0, which need not be black.
    XSetForeground(display, gc, BlackPixel(display, screen));
    // Taking the focus can fail while a window manager frames the window; that is no reason to end.
    const IgnoredXErrors focusRefusals;
    XMapRaised(display, window);

    for (bool open = true; open;)
    {
        XEvent event;
        XNextEvent(display, &event);
        switch (event.type)
        {
        case MapNotify:
            // Without a window manager nobody else gives it the keyboard.
            XSetInputFocus(display, window, RevertToParent, CurrentTime);
            break;
        case Expose:
            // More Expose events of the same batch follow; drawing waits for the last.
            if (event.xexpose.count > 0)
                break;
            // XDrawString takes the baseline, hence the added ascent.
            for (std::size_t i = 0; i < lines.size(); ++i)
                XDrawString(display, window, gc, kMargin, kMargin + static_cast<int>(i) * lineHeight + font->ascent,
                            lines[i].c_str(), static_cast<int>(lines[i].size()));
            XDrawRectangle(display, window, gc, buttonX, buttonY, static_cast<unsigned>(buttonWidth),
                           static_cast<unsigned>(buttonHeight));
            if (font)
                XDrawString(display, window, gc, buttonX + kMargin, buttonY + 5 + font->ascent, label.c_str(),
                            static_cast<int>(label.size()));
            else
            {
                // For the 64 x 24 button at (16, 16), a cross of side 12 starts at (42, 22).
                const int side = buttonHeight / 2;
                const int left = buttonX + (buttonWidth - side) / 2;
                const int top = buttonY + (buttonHeight - side) / 2;
                XDrawLine(display, window, gc, left, top, left + side, top + side);
                XDrawLine(display, window, gc, left, top + side, left + side, top);
            }
            break;
        case KeyPress:
        {
            // Index 0 reads the key without its modifiers, so Shift or Caps Lock makes no
            // difference.
            const KeySym key = XLookupKeysym(&event.xkey, 0);
            open = key != XK_Return && key != XK_KP_Enter && key != XK_space && key != XK_Escape;
            break;
        }
        case ButtonRelease:
            // A release outside the button leaves the window open; the right and bottom edges
            // count as outside.
            open = event.xbutton.x < buttonX || event.xbutton.x >= buttonX + buttonWidth || event.xbutton.y < buttonY ||
                   event.xbutton.y >= buttonY + buttonHeight;
            break;
        case ClientMessage:
            open = static_cast<Atom>(event.xclient.data.l[0]) != closeRequest;
            break;
        default:
            break;
        }
    }
    XFreeGC(display, gc);
    XDestroyWindow(display, window);
    if (font)
        XFreeFont(display, font);
    // Brings in a late focus error while the ignoring handler is still in place, and has the
    // server remove the window before returning.
    XSync(display, False);
}
