#include "compat/startup_check.h"

#include <windows.h>

#include <GL/gl.h>
#include <GL/wglext.h>

#include <cstdio>
#include <sstream>
#include <string>

namespace
{
constexpr const char* kNeedsOpenGL = "Velbora needs OpenGL 2.0";
constexpr const wchar_t* kProbeClass = L"VelboraOpenGLProbe";
// The game's window asks for 32 colour bits and no depth, stencil or multisampling.
constexpr int kWindowColourBits = 32;

// A hidden window for one pixel format: Windows sets a window's format once.
class HiddenWindow
{
public:
    HiddenWindow()
        : window_(CreateWindowW(kProbeClass, L"", WS_OVERLAPPEDWINDOW | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0, 1, 1,
                                nullptr, nullptr, GetModuleHandleW(nullptr), nullptr))
    {
    }
    ~HiddenWindow()
    {
        if (window_)
            DestroyWindow(window_);
    }
    HiddenWindow(const HiddenWindow&) = delete;
    HiddenWindow& operator=(const HiddenWindow&) = delete;

    bool exists() const { return window_ != nullptr; }
    // The probe class gives each window its own device context, valid while the window lives.
    HDC deviceContext() const { return window_ ? GetDC(window_) : nullptr; }

private:
    HWND window_;
};

// An OpenGL context on a window's device context, current while it lives.
class CurrentContext
{
public:
    explicit CurrentContext(HDC deviceContext)
        : context_(wglCreateContext(deviceContext)), current_(context_ && wglMakeCurrent(deviceContext, context_))
    {
    }
    ~CurrentContext()
    {
        if (current_)
            wglMakeCurrent(nullptr, nullptr);
        if (context_)
            wglDeleteContext(context_);
    }
    CurrentContext(const CurrentContext&) = delete;
    CurrentContext& operator=(const CurrentContext&) = delete;

    bool made() const { return context_ != nullptr; }
    bool current() const { return current_; }

private:
    HGLRC context_;
    bool current_;
};

// A WGL extension's function from the current context's driver; some drivers
// return 1, 2, 3 or -1 for one they lack.
template <typename Function> Function wglFunction(const char* name)
{
    const PROC address = wglGetProcAddress(name);
    const auto value = reinterpret_cast<INT_PTR>(address);
    if (value >= -1 && value <= 3)
        return nullptr;
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(address));
}

// The pixel format that ChoosePixelFormat offers for a colour depth: where
// the driver lists no WGL_ARB_pixel_format, SFML has only this one.
int describedFormat(HDC deviceContext, int colourBits)
{
    PIXELFORMATDESCRIPTOR wanted{};
    wanted.nSize = sizeof(wanted);
    wanted.nVersion = 1;
    wanted.iLayerType = PFD_MAIN_PLANE;
    wanted.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    wanted.iPixelType = PFD_TYPE_RGBA;
    wanted.cColorBits = static_cast<BYTE>(colourBits);
    wanted.cAlphaBits = colourBits == 32 ? 8 : 0;
    return ChoosePixelFormat(deviceContext, &wanted);
}

bool setFormat(HDC deviceContext, int format)
{
    PIXELFORMATDESCRIPTOR actual{};
    actual.nSize = sizeof(actual);
    actual.nVersion = 1;
    return format != 0 && DescribePixelFormat(deviceContext, format, sizeof(actual), &actual) != 0 &&
           SetPixelFormat(deviceContext, format, &actual);
}

bool lists(const char* extensions, const std::string& name)
{
    std::istringstream words(extensions ? extensions : "");
    std::string word;
    while (words >> word)
        if (word == name)
            return true;
    return false;
}

// SFML's score for a format, lower being better: an accelerated format beats
// any other, then too few colour bits weigh far more than too many or than
// depth, stencil and samples the game does not use.
int score(int colourBits, int depthBits, int stencilBits, int samples, bool accelerated)
{
    const int colourShort = kWindowColourBits - colourBits;
    int total = (colourShort > 0 ? colourShort * 100000 : -colourShort) + depthBits + stencilBits + samples;
    if (!accelerated)
        total += 100000000;
    return total;
}

// The format SFML gives the game's window: the best by its score of those that
// wglChoosePixelFormatARB offers, or 0 where that offers none. Needs a current context.
int arbFormat(HDC deviceContext)
{
    auto extensionsArb = wglFunction<PFNWGLGETEXTENSIONSSTRINGARBPROC>("wglGetExtensionsStringARB");
    auto extensionsExt = wglFunction<PFNWGLGETEXTENSIONSSTRINGEXTPROC>("wglGetExtensionsStringEXT");
    const char* extensions = extensionsArb ? extensionsArb(deviceContext) : extensionsExt ? extensionsExt() : nullptr;
    auto choose = wglFunction<PFNWGLCHOOSEPIXELFORMATARBPROC>("wglChoosePixelFormatARB");
    auto describe = wglFunction<PFNWGLGETPIXELFORMATATTRIBIVARBPROC>("wglGetPixelFormatAttribivARB");
    if (!lists(extensions, "WGL_ARB_pixel_format") || !choose || !describe)
        return 0;
    const bool multisample = lists(extensions, "WGL_ARB_multisample");

    const int wanted[] = {WGL_DRAW_TO_WINDOW_ARB,
                          GL_TRUE,
                          WGL_SUPPORT_OPENGL_ARB,
                          GL_TRUE,
                          WGL_DOUBLE_BUFFER_ARB,
                          GL_TRUE,
                          WGL_PIXEL_TYPE_ARB,
                          WGL_TYPE_RGBA_ARB,
                          0,
                          0};
    constexpr UINT kMostFormats = 512;
    int formats[kMostFormats];
    UINT count = 0;
    if (!choose(deviceContext, wanted, nullptr, kMostFormats, formats, &count))
        return 0;
    int best = 0;
    int bestScore = 0x7FFFFFFF;
    for (UINT i = 0; i < count && i < kMostFormats; ++i)
    {
        const int asked[] = {WGL_RED_BITS_ARB,   WGL_GREEN_BITS_ARB,   WGL_BLUE_BITS_ARB,   WGL_ALPHA_BITS_ARB,
                             WGL_DEPTH_BITS_ARB, WGL_STENCIL_BITS_ARB, WGL_ACCELERATION_ARB};
        int values[7] = {};
        const int askedSamples[] = {WGL_SAMPLE_BUFFERS_ARB, WGL_SAMPLES_ARB};
        int samples[2] = {};
        if (!describe(deviceContext, formats[i], PFD_MAIN_PLANE, 7, asked, values) ||
            (multisample && !describe(deviceContext, formats[i], PFD_MAIN_PLANE, 2, askedSamples, samples)))
            break;
        const int formatScore = score(values[0] + values[1] + values[2] + values[3], values[4], values[5],
                                      samples[0] ? samples[1] : 0, values[6] == WGL_FULL_ACCELERATION_ARB);
        if (formatScore < bestScore)
        {
            bestScore = formatScore;
            best = formats[i];
        }
    }
    return best;
}

// Reads the OpenGL version of a context made on the format SFML would pick
// for the game's window. First, as SFML does, a context on a format from
// ChoosePixelFormat: through it the driver offers its own choice of formats.
std::string tryOpenGL(int screenColourBits)
{
    const HiddenWindow first;
    const HiddenWindow second;
    HDC firstContext = first.deviceContext();
    setFormat(firstContext, describedFormat(firstContext, screenColourBits));
    const CurrentContext dummy(firstContext);

    HDC deviceContext = second.deviceContext();
    int format = dummy.current() ? arbFormat(deviceContext) : 0;
    if (format == 0)
        format = describedFormat(deviceContext, kWindowColourBits);
    if (!setFormat(deviceContext, format))
        return "the system offers no OpenGL pixel format";

    const CurrentContext context(deviceContext);
    if (!context.made())
        return "no OpenGL context could be made";
    if (!context.current())
        return "the OpenGL context could not be used";
    const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    int major = 0;
    int minor = 0;
    if (!version || std::sscanf(version, "%d.%d", &major, &minor) != 2)
        return "the OpenGL context tells no version";
    // Without a graphics driver, Windows' own OpenGL is 1.1, from its renderer "GDI Generic".
    if (major < 2)
        return std::string("OpenGL here is only version ") + version + ", from " + (renderer ? renderer : "?");
    return {};
}

std::string check()
{
    if (!HiddenWindow().exists())
        return "Velbora cannot open its window: the system refused to make one.\n"
               "Start the game from the Windows desktop, signed in with a screen (not from a service).";

    // Under 24 bits the screen shows the game in wrong colours, its blue tile nearly black.
    DEVMODEW screen{};
    screen.dmSize = sizeof(screen);
    const bool screenKnown = EnumDisplaySettingsW(nullptr, ENUM_CURRENT_SETTINGS, &screen);
    if (screenKnown && screen.dmBitsPerPel < 24)
        return "Velbora cannot show its colours: the screen runs at " + std::to_string(screen.dmBitsPerPel) +
               "-bit colour.\nSet the display to 32-bit colour, and turn off "
               "\"Reduced color mode\" in the game's Properties, under Compatibility.";

    const std::string problem = tryOpenGL(screenKnown ? static_cast<int>(screen.dmBitsPerPel) : kWindowColourBits);
    if (problem.empty())
        return {};
    return "Velbora cannot draw: " + problem + ".\n" + kNeedsOpenGL +
           ": install or update the graphics card's driver (in a virtual machine, turn on its 3D acceleration).";
}
}  // namespace

StartupCheck checkStartup()
{
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSW windowClass{};
    windowClass.style = CS_OWNDC;
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = kProbeClass;
    RegisterClassW(&windowClass);
    std::string problem = check();
    UnregisterClassW(kProbeClass, instance);
    return {problem};
}

void reportCannotStart(const StartupCheck& check)
{
    // A program started from the Start menu has no console; one started from a console still has standard error.
    std::fprintf(stderr, "%s\n", check.reason.c_str());
    std::fflush(stderr);
    MessageBoxA(nullptr, check.reason.c_str(), "Velbora", MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}
