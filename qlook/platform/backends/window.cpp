/*
 * Opens an SDL2 window, paints the virtual PC's screen into it and turns SDL's keyboard events
 * into the key words the program reads. On the way out, present renders a changed screen to an
 * image, upload copies it into a texture and draw scales that texture into the window. On the way
 * in, read_key feeds SDL's events to handle, which appends to one queue that read_key empties from
 * the front. Snapshot requests use the same queue, so they keep their place among the keys. open
 * must succeed before anything is shown or read, because it fills the table that the SDL calls go
 * through.
 */
#include "qlook/platform/backends/window.h"

#include <SDL.h>
#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>
#include <string>
#include <type_traits>
#include <vector>

#include "qlook/platform/cp437.h"
#include "qlook/platform/image.h"
#include "qlook/platform/keys.h"
#include "qlook/platform/screen.h"
#include "qlook/platform/snapshot.h"

namespace qlook {
namespace {

// SDL is loaded when a window is opened, not when qlook starts: the batch
// forms and the terminal and headless displays neither pay for loading it
// and the forty-odd libraries it brings, nor need it installed.
struct SdlCalls {
    // Each type is taken from SDL's own declaration, so a pointer cannot differ from the header,
    // and decltype alone does not make the program link against SDL. A new call needs a member
    // here and a matching get line in load_sdl.
    decltype(&::SDL_CreateRenderer) CreateRenderer = nullptr;
    decltype(&::SDL_CreateTexture) CreateTexture = nullptr;
    decltype(&::SDL_CreateWindow) CreateWindow = nullptr;
    decltype(&::SDL_Delay) Delay = nullptr;
    decltype(&::SDL_DestroyRenderer) DestroyRenderer = nullptr;
    decltype(&::SDL_DestroyTexture) DestroyTexture = nullptr;
    decltype(&::SDL_DestroyWindow) DestroyWindow = nullptr;
    decltype(&::SDL_FlashWindow) FlashWindow = nullptr;
    decltype(&::SDL_GetError) GetError = nullptr;
    decltype(&::SDL_GetModState) GetModState = nullptr;
    decltype(&::SDL_GetRendererOutputSize) GetRendererOutputSize = nullptr;
    decltype(&::SDL_Init) Init = nullptr;
    decltype(&::SDL_PollEvent) PollEvent = nullptr;
    decltype(&::SDL_Quit) Quit = nullptr;
    decltype(&::SDL_RenderClear) RenderClear = nullptr;
    decltype(&::SDL_RenderCopy) RenderCopy = nullptr;
    decltype(&::SDL_RenderDrawRect) RenderDrawRect = nullptr;
    decltype(&::SDL_RenderPresent) RenderPresent = nullptr;
    decltype(&::SDL_RenderTargetSupported) RenderTargetSupported = nullptr;
    decltype(&::SDL_SetRenderDrawColor) SetRenderDrawColor = nullptr;
    decltype(&::SDL_SetRenderTarget) SetRenderTarget = nullptr;
    decltype(&::SDL_SetTextureScaleMode) SetTextureScaleMode = nullptr;
    decltype(&::SDL_StartTextInput) StartTextInput = nullptr;
    decltype(&::SDL_UpdateTexture) UpdateTexture = nullptr;
    decltype(&::SDL_WaitEventTimeout) WaitEventTimeout = nullptr;
};

// Stays null when loading fails. Code that may run without a successful open must therefore test a
// handle such as window_ or renderer_ before it goes through this pointer.
const SdlCalls* sdl = nullptr;  // set by the first window opened

// The SDL calls of the window, or null with the reason in err.
const SdlCalls* load_sdl(std::string& err) {
    static SdlCalls calls;
    static std::string error;
    // The initialiser runs once per process: later calls return the same table, or the same error,
    // without trying the library again. calls and error are declared first because the lambda
    // fills them.
    static const bool loaded = [] {
        // RTLD_NOW resolves the library's own references here, so an incomplete installation fails
        // at this point with a message and not later in the middle of a call. The handle is never
        // closed, since the table points into the library.
        void* lib = ::dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!lib) {
            const char* why = ::dlerror();
            error = why ? why : "libSDL2-2.0.so.0 cannot be loaded";
            return false;
        }
        bool all = true;
        auto get = [&](auto& call, const char* name) {
            void* at = ::dlsym(lib, name);
            // Only the first missing name is reported: all is still true when it is met and turns
            // false on the next line. The remaining lookups go on, but leave the message alone.
            if (!at && all) error = std::string("libSDL2-2.0.so.0 has no ") + name;
            all = all && at;
            // call is a reference, so decltype(call) is a reference type; the reference has to be
            // stripped to get the pointer type for the cast.
            call = reinterpret_cast<std::remove_reference_t<decltype(call)>>(at);
        };
        get(calls.CreateRenderer, "SDL_CreateRenderer");
        get(calls.CreateTexture, "SDL_CreateTexture");
        get(calls.CreateWindow, "SDL_CreateWindow");
        get(calls.Delay, "SDL_Delay");
        get(calls.DestroyRenderer, "SDL_DestroyRenderer");
        get(calls.DestroyTexture, "SDL_DestroyTexture");
        get(calls.DestroyWindow, "SDL_DestroyWindow");
        get(calls.FlashWindow, "SDL_FlashWindow");
        get(calls.GetError, "SDL_GetError");
        get(calls.GetModState, "SDL_GetModState");
        get(calls.GetRendererOutputSize, "SDL_GetRendererOutputSize");
        get(calls.Init, "SDL_Init");
        get(calls.PollEvent, "SDL_PollEvent");
        get(calls.Quit, "SDL_Quit");
        get(calls.RenderClear, "SDL_RenderClear");
        get(calls.RenderCopy, "SDL_RenderCopy");
        get(calls.RenderDrawRect, "SDL_RenderDrawRect");
        get(calls.RenderPresent, "SDL_RenderPresent");
        get(calls.RenderTargetSupported, "SDL_RenderTargetSupported");
        get(calls.SetRenderDrawColor, "SDL_SetRenderDrawColor");
        get(calls.SetRenderTarget, "SDL_SetRenderTarget");
        get(calls.SetTextureScaleMode, "SDL_SetTextureScaleMode");
        get(calls.StartTextInput, "SDL_StartTextInput");
        get(calls.UpdateTexture, "SDL_UpdateTexture");
        get(calls.WaitEventTimeout, "SDL_WaitEventTimeout");
        return all;
    }();
    err = error;
    return loaded ? &calls : nullptr;
}

constexpr Uint32 kBellMs = 80;  // how long the visual bell shows
// In the key queue: a snapshot asked for with F12 (no key has this word).
constexpr uint16_t kSnapshotMark = 0xFFFF;

// The key word of a key event, when the key is not one that arrives as text.
bool key_word(const SDL_Keysym& k, uint16_t& word) {
    // word is written only on the paths that return true. On false the caller must not read it; a
    // printable key then arrives through its text event.
    const Uint16 mod = k.mod;
    const bool ctrl = mod & KMOD_CTRL;
    const bool alt = mod & KMOD_ALT;
    const bool numlock = mod & KMOD_NUM;
    auto ext = [&](uint8_t s) {
        word = extended_key(s);
        return true;
    };
    switch (k.sym) {
        case SDLK_UP:
            return ext(scan::kUp);
        case SDLK_DOWN:
            return ext(scan::kDown);
        case SDLK_LEFT:
            return ext(ctrl ? scan::kCtrlLeft : scan::kLeft);
        case SDLK_RIGHT:
            return ext(ctrl ? scan::kCtrlRight : scan::kRight);
        case SDLK_HOME:
            return ext(ctrl ? scan::kCtrlHome : scan::kHome);
        case SDLK_END:
            return ext(ctrl ? scan::kCtrlEnd : scan::kEnd);
        case SDLK_PAGEUP:
            return ext(ctrl ? scan::kCtrlPgUp : scan::kPgUp);
        case SDLK_PAGEDOWN:
            return ext(ctrl ? scan::kCtrlPgDn : scan::kPgDn);
        case SDLK_INSERT:
            return ext(scan::kIns);
        case SDLK_DELETE:
            return ext(scan::kDel);
        case SDLK_F11:
            return ext(scan::kF11);
        case SDLK_F12:
            return ext(scan::kF12);
        case SDLK_ESCAPE:
            word = char_key(0x1B, scan::kEsc);
            return true;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            word = char_key(0x0D, scan::kEnter);
            return true;
        case SDLK_BACKSPACE:
            word = char_key(0x08, scan::kBackspace);
            return true;
        case SDLK_TAB:
            word = char_key(0x09, scan::kTab);
            return true;
        default:
            break;
    }
    // Relies on F1 to F10 being consecutive both in SDL and in the scan codes: F3 gives kF1 + 2.
    // F11 and F12 have their own cases above because they do not continue that run.
    if (k.sym >= SDLK_F1 && k.sym <= SDLK_F10)
        return ext(static_cast<uint8_t>(scan::kF1 + (k.sym - SDLK_F1)));
    // The keypad moves the cursor while NumLock is off.
    if (!numlock) {
        // With NumLock on, these keys fall through to the final false and their digits come as
        // text. SDL's keypad codes lie far above 0x7F, so the Ctrl and Alt test further down does
        // not catch them either.
        switch (k.sym) {
            case SDLK_KP_8:
                return ext(scan::kUp);
            case SDLK_KP_2:
                return ext(scan::kDown);
            case SDLK_KP_4:
                return ext(ctrl ? scan::kCtrlLeft : scan::kLeft);
            case SDLK_KP_6:
                return ext(ctrl ? scan::kCtrlRight : scan::kRight);
            case SDLK_KP_7:
                return ext(ctrl ? scan::kCtrlHome : scan::kHome);
            case SDLK_KP_1:
                return ext(ctrl ? scan::kCtrlEnd : scan::kEnd);
            case SDLK_KP_9:
                return ext(scan::kPgUp);
            case SDLK_KP_3:
                return ext(scan::kPgDn);
            case SDLK_KP_0:
                return ext(scan::kIns);
            case SDLK_KP_PERIOD:
                return ext(scan::kDel);
            case SDLK_KP_5:
                return ext(scan::kCentre);
            default:
                break;
        }
    }
    const bool letter = k.sym >= SDLK_a && k.sym <= SDLK_z;
    const bool digit = k.sym >= SDLK_0 && k.sym <= SDLK_9;
    // Alt is tested before Ctrl, so a letter pressed with both counts as an Alt key. SDL reports
    // letters by their lower-case code whatever Shift is doing, which is why a to z is range
    // enough.
    if (alt && (letter || digit)) {
        word = alt_key(static_cast<char>(k.sym));
        return true;
    }
    if (ctrl && letter) {
        // Ctrl with a letter gives the control characters 1 to 26: for Ctrl+C, 'c' - 'a' + 1 is 3.
        word = char_key(static_cast<uint8_t>(k.sym - SDLK_a + 1),
                        scan_of_char(static_cast<char>(k.sym)));
        return true;
    }
    if (ctrl || alt) {
        // Any other key with Ctrl or Alt is an extended key the program does
        // not know; it must not arrive as a character as well.
        if (k.sym >= 0x20 && k.sym < 0x7F) {
            word = extended_key(0);
            return true;
        }
    }
    return false;
}

class WindowBackend : public Backend {
  public:
    explicit WindowBackend(std::string snapshot_prefix) : prefix_(std::move(snapshot_prefix)) {}

    bool open(const char* title) {
        std::string why;
        sdl = load_sdl(why);
        if (!sdl) {
            std::fprintf(stderr, "qlook: cannot open a window: %s\n", why.c_str());
            return false;
        }
        if (sdl->Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
            std::fprintf(stderr, "qlook: cannot open a window: %s\n", sdl->GetError());
            return false;
        }
        window_ = sdl->CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 960, 720,
                                    SDL_WINDOW_RESIZABLE);
        if (!window_) {
            std::fprintf(stderr, "qlook: cannot open a window: %s\n", sdl->GetError());
            return false;
        }
        // A renderer that can draw into textures is wanted for the two-step scaling in draw. The
        // software renderer is the second choice, and draw asks again what the one it got can do.
        renderer_ = sdl->CreateRenderer(window_, -1, SDL_RENDERER_TARGETTEXTURE);
        if (!renderer_) renderer_ = sdl->CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
        if (!renderer_) {
            std::fprintf(stderr, "qlook: cannot draw in the window: %s\n", sdl->GetError());
            return false;
        }
        // Plain characters reach the queue only through SDL_TEXTINPUT events, which SDL sends
        // while text input is active.
        sdl->StartTextInput();
        return true;
    }

    ~WindowBackend() override { shutdown(); }

    void present(const VirtualPc& pc) override {
        // The change count stands for the screen's contents: an equal count means the texture is
        // still current, so both rendering and drawing are skipped. Window events repaint by
        // themselves through handle.
        if (pc.changes() == shown_ && screen_) return;
        shown_ = pc.changes();
        upload(render(pc, true));
        draw();
    }

    KeyRead read_key(const VirtualPc& pc, bool wait) override {
        // An unchanged screen since the last read suggests that the program is only polling for a
        // key. Such a poll may sleep up to 10 ms below, which keeps a polling loop from using a
        // whole processor; a program that is busy drawing gets its answer without delay.
        const bool idle = pc.changes() == last_poll_;
        last_poll_ = pc.changes();
        for (;;) {
            // A snapshot waits in line behind the keys before it, and is
            // taken when the program next waits for a key, its screen whole.
            while (!queue_.empty() && queue_.front() == kSnapshotMark && wait) {
                queue_.pop_front();
                take_snapshot(pc);
            }
            // Reached with a mark only when the caller does not wait. The mark stays in front and
            // holds back the keys behind it, so they cannot change the screen before the snapshot
            // is taken.
            if (!queue_.empty() && queue_.front() == kSnapshotMark) return {KeyRead::NONE, 0};
            if (!queue_.empty()) {
                const uint16_t w = queue_.front();
                queue_.pop_front();
                return {KeyRead::KEY, w};
            }
            // Tested after the queue, so keys typed before the window was closed are still
            // delivered before END.
            if (closed_) return {KeyRead::END, 0};
            SDL_Event e;
            const int got =
                wait ? sdl->WaitEventTimeout(&e, 500) : sdl->WaitEventTimeout(&e, idle ? 10 : 0);
            if (!got) {
                if (!wait) return {KeyRead::NONE, 0};
                continue;
            }
            // Takes everything pending in one go, since a single event may add no key, one key or
            // several. The loop then returns to the top, where the queue is looked at in order.
            do handle(e);
            while (sdl->PollEvent(&e));
            if (!wait && queue_.empty() && !closed_) return {KeyRead::NONE, 0};
        }
    }

    // A visual bell: a bright frame round the picture for a moment (the
    // window has no sound of its own), and the window system's attention
    // flash when the window is not in front.
    void bell() override {
        if (!renderer_ || !screen_) return;
        // Starts from a complete new frame, because SDL does not promise that the back buffer
        // survives a present. This call also brings picture_ up to date for the frame drawn next.
        draw(false);
        sdl->SetRenderDrawColor(renderer_, 255, 255, 255, 255);
        for (int i = 0; i < 6; ++i) {
            // Six nested one-pixel outlines make a frame six pixels thick. Each is one pixel
            // further in on every side, so the last, i = 5, is 10 narrower and 10 lower than the
            // picture.
            const SDL_Rect r{picture_.x + i, picture_.y + i, picture_.w - 2 * i,
                             picture_.h - 2 * i};
            sdl->RenderDrawRect(renderer_, &r);
        }
        sdl->RenderPresent(renderer_);
        sdl->FlashWindow(window_, SDL_FLASH_BRIEFLY);
        sdl->Delay(kBellMs);
        draw();
    }

    void shutdown() override {
        // Textures go before their renderer, and the renderer before its window. The handles are
        // cleared afterwards, so the destructor can call this again after an explicit shutdown,
        // and with all of them null sdl is not touched.
        if (scaled_) sdl->DestroyTexture(scaled_);
        if (screen_) sdl->DestroyTexture(screen_);
        if (renderer_) sdl->DestroyRenderer(renderer_);
        if (window_) sdl->DestroyWindow(window_);
        if (window_ || renderer_) sdl->Quit();
        scaled_ = screen_ = nullptr;
        renderer_ = nullptr;
        window_ = nullptr;
    }

  private:
    void handle(const SDL_Event& e) {
        switch (e.type) {
            case SDL_QUIT:
                closed_ = true;
                break;
            case SDL_WINDOWEVENT:
                // Repaints from the texture already uploaded, which is enough after a resize or
                // when the window is uncovered; the virtual PC is not needed here.
                draw();
                break;
            case SDL_KEYDOWN: {
                if (e.key.keysym.sym == SDLK_F12 && !prefix_.empty()) {
                    queue_.push_back(kSnapshotMark);
                    break;
                }
                uint16_t w;
                const bool handled = key_word(e.key.keysym, w);
                if (handled) queue_.push_back(w);
                // The text event of this key press (it follows its key event)
                // must not deliver the key a second time.
                suppress_text_ = handled && (e.key.keysym.mod & (KMOD_CTRL | KMOD_ALT));
                break;
            }
            case SDL_TEXTINPUT: {
                // Keys pressed with Ctrl or Alt came as key events already.
                const SDL_Keymod mod = sdl->GetModState();
                // The modifier state read here is the current one, and Ctrl or Alt may have been
                // released since the key went down; suppress_text_ remembers how the key was
                // pressed. KMOD_MODE is AltGr, whose characters are real text and pass this
                // modifier test.
                if (suppress_text_ || ((mod & (KMOD_CTRL | KMOD_ALT)) && !(mod & KMOD_MODE))) {
                    suppress_text_ = false;
                    break;
                }
                const std::string_view text(e.text.text);
                for (size_t i = 0; i < text.size();) {
                    // utf8_length gives 0 for a byte that cannot start a sequence; the minimum of
                    // 1 steps over it, as the loop would otherwise never end.
                    const int n = std::max(1, utf8_length(static_cast<uint8_t>(text[i])));
                    const auto cp = decode_utf8(text.substr(i, n));
                    i += n;
                    if (!cp) continue;
                    // Characters without a code page 437 byte are dropped, and so are those shown
                    // by bytes below 0x20: the smiling face is byte 1, which would look like
                    // Ctrl+A.
                    if (const auto ch = unicode_to_cp437(*cp); ch && *ch >= 0x20)
                        queue_.push_back(char_key(*ch, scan_of_char(static_cast<char>(*ch))));
                }
                break;
            }
            default:
                break;
        }
    }

    void take_snapshot(const VirtualPc& pc) {
        char suffix[16];
        // Counts up before printing, so the first snapshot ends in -01. Past 99 the number simply
        // grows wider, and the buffer has room for any positive int.
        std::snprintf(suffix, sizeof suffix, "-%02d", ++snapshots_);
        if (!write_snapshot(pc, prefix_ + suffix))
            std::fprintf(stderr, "qlook: cannot write snapshot %s%s\n", prefix_.c_str(), suffix);
    }

    void upload(const Image& img) {
        // The texture is kept until the image size changes, for instance with another screen mode.
        // tex_w_ and tex_h_ must follow it, as draw derives its enlargement from them.
        if (!screen_ || img.width != tex_w_ || img.height != tex_h_) {
            if (screen_) sdl->DestroyTexture(screen_);
            screen_ = sdl->CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                         SDL_TEXTUREACCESS_STREAMING, img.width, img.height);
            sdl->SetTextureScaleMode(screen_, SDL_ScaleModeNearest);
            tex_w_ = img.width;
            tex_h_ = img.height;
        }
        std::vector<Uint32> argb(img.index.size());
        for (size_t i = 0; i < argb.size(); ++i) {
            const Rgb c = kPalette[img.index[i] & 15];
            // Packs opaque ARGB: red 0xAA, green 0x55 and blue 0 become 0xFFAA5500. The mask above
            // keeps the palette index within 0 to 15.
            argb[i] = 0xFF000000u | (c.r << 16) | (c.g << 8) | c.b;
        }
        sdl->UpdateTexture(screen_, nullptr, argb.data(), img.width * 4);
    }

    // Draws the screen into the window; `show` false leaves the frame for
    // the caller to add to before it presents it.
    void draw(bool show = true) {
        if (!screen_) return;
        int ww, wh;
        sdl->GetRendererOutputSize(renderer_, &ww, &wh);
        // The largest 4:3 rectangle in the window.
        SDL_Rect dst;
        // In a 1000 by 600 window, 600 * 4 / 3 is 800, so the picture is 800 by 600 and starts at
        // x = 100, leaving equal black bars left and right.
        dst.w = std::min(ww, wh * 4 / 3);
        dst.h = dst.w * 3 / 4;
        dst.x = (ww - dst.w) / 2;
        dst.y = (wh - dst.h) / 2;
        picture_ = dst;
        // Enlarge by whole pixels to at least the target size, then let the
        // last (shrinking) step smooth: sharp pixels without uneven rows.
        const int kx = std::max(1, (dst.w + tex_w_ - 1) / tex_w_);
        // Both factors round up. A 640 by 350 screen shown at 960 by 720 gets kx = 1599 / 640 = 2
        // and ky = 1069 / 350 = 3, so it is enlarged to 1280 by 1050 and then shrunk.
        const int ky = std::max(1, (dst.h + tex_h_ - 1) / tex_h_);
        sdl->SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        if (sdl->RenderTargetSupported(renderer_)) {
            if (!scaled_ || sw_ != tex_w_ * kx || sh_ != tex_h_ * ky) {
                if (scaled_) sdl->DestroyTexture(scaled_);
                sw_ = tex_w_ * kx;
                sh_ = tex_h_ * ky;
                scaled_ = sdl->CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                             SDL_TEXTUREACCESS_TARGET, sw_, sh_);
                sdl->SetTextureScaleMode(scaled_, SDL_ScaleModeLinear);
            }
            if (scaled_ && sdl->SetRenderTarget(renderer_, scaled_) == 0) {
                sdl->RenderCopy(renderer_, screen_, nullptr, nullptr);
                // Drawing must go back to the window before the clear, which would otherwise wipe
                // the enlarged picture just made.
                sdl->SetRenderTarget(renderer_, nullptr);
                sdl->RenderClear(renderer_);
                sdl->RenderCopy(renderer_, scaled_, nullptr, &dst);
                if (show) sdl->RenderPresent(renderer_);
                return;
            }
        }
        // Reached when the renderer cannot draw into a texture or the intermediate one could not
        // be used: the screen is then stretched in one step, with nearest-pixel scaling.
        sdl->RenderClear(renderer_);
        sdl->RenderCopy(renderer_, screen_, nullptr, &dst);
        if (show) sdl->RenderPresent(renderer_);
    }

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* screen_ = nullptr;
    SDL_Texture* scaled_ = nullptr;
    SDL_Rect picture_{0, 0, 0, 0};  // where the screen was last drawn
    // tex_w_ and tex_h_ are the size of screen_, sw_ and sh_ the size of scaled_; each pair
    // decides when its texture has to be made anew.
    int tex_w_ = 0, tex_h_ = 0, sw_ = 0, sh_ = 0;
    uint64_t shown_ = ~uint64_t{0};
    uint64_t last_poll_ = ~uint64_t{0};
    std::deque<uint16_t> queue_;
    // Set by SDL_QUIT and not cleared again, so once the queue is empty further reads report END.
    bool closed_ = false;
    std::string prefix_;
    int snapshots_ = 0;
    bool suppress_text_ = false;
};

}  // namespace

std::unique_ptr<Backend> make_window_backend(const char* title,
                                             const std::string& snapshot_prefix) {
    auto w = std::make_unique<WindowBackend>(snapshot_prefix);
    // On failure the object is destroyed here, and its destructor releases the window or renderer
    // that open had already made.
    if (!w->open(title)) return nullptr;
    return w;
}

}  // namespace qlook
