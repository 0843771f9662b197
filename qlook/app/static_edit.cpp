// The manual static edit: a cursor over the traces of the screen, two marks,
// and the move of the marked traces by the marks' vertical distance,
// rewritten in place in the run's copy of the output file, which replaces
// the output when the session ends.  Every trace moved is told in the log
// beside the output, so that a session's work can be seen and redone.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "common/safe_output.h"
#include "common/trace_io.h"
#include "qlook/app/output_run.h"
#include "qlook/app/state.h"
#include "qlook/app/trace_display.h"
#include "qlook/app/trace_screen.h"
#include "qlook/platform/dos_files.h"
#include "qlook/platform/keys.h"
#include "qlook/platform/pc.h"

namespace qlook {
namespace {

constexpr int kTopRow = 30;  // cursor row of the first sample shown
constexpr int kCrossArm = 25;
constexpr int kCrossColour = 13;
constexpr int kMarkArm = 5;
constexpr int kMarkColour = 14;
constexpr int kFirstStep = 10;  // rows the first Up or Down moves
constexpr int kMaxStep = 128;

bool cga() {
    return machine().variant().display == Variant::CGA;
}

// Lowest cursor row: the EGA screen's last pixel row; in the CGA build the
// row of the last of its 170 samples.
int bottom_row() {
    return cga() ? kTopRow + 169 : 350;
}

// A figure drawn over the traces that can be taken away again: the pixels
// it covers are saved first. With colours on it is drawn in its colour;
// with colours off (every drawn pixel white) it inverts what it covers, so
// that it shows on traces as well as between them.
class Overlay {
  public:
    void draw(const std::vector<std::pair<int, int>>& points, int colour) {
        erase();
        for (const auto& [x, y] : points) {
            const int was = read_pixel(x, y);
            saved_.push_back({x, y, was});
            if (colour_enabled || was == 0)
                put_pixel(x, y, colour);
            else
                restore_pixel(x, y, 0);
        }
    }
    void erase() {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it)
            restore_pixel(it->x, it->y, it->value);
        saved_.clear();
    }
    // Forgets what it covered (the screen under it was drawn anew).
    void drop() { saved_.clear(); }

  private:
    struct Saved {
        int x, y, value;
    };
    std::vector<Saved> saved_;
};

// The cursor cross at trace column x and cursor row `row`: 25 pixels each
// way. The CGA build draws its samples 13 rows higher, and its vertical
// lines stop one row short.
std::vector<std::pair<int, int>> cross_points(int x, int row) {
    const int y = row - machine().variant().trace_row_shift;
    std::vector<std::pair<int, int>> p;
    for (int dx = -kCrossArm; dx <= kCrossArm; ++dx) p.push_back({x + dx, y});
    const int bottom = kCrossArm - (cga() ? 1 : 0);
    for (int dy = -kCrossArm; dy <= bottom; ++dy)
        if (dy != 0) p.push_back({x, y + dy});
    return p;
}

// A mark: a square of 11 pixels round the marked point.
std::vector<std::pair<int, int>> mark_points(int x, int row) {
    const int y = row - machine().variant().trace_row_shift;
    std::vector<std::pair<int, int>> p;
    for (int d = -kMarkArm; d <= kMarkArm; ++d) {
        p.push_back({x + d, y - kMarkArm});
        p.push_back({x + d, y + kMarkArm});
        if (d != -kMarkArm && d != kMarkArm) {
            p.push_back({x - kMarkArm, y + d});
            p.push_back({x + kMarkArm, y + d});
        }
    }
    return p;
}

struct Mark {
    MapTrace trace;
    int offset = 0;  // samples below the first one shown: (cursor row - 30) / time zoom
    int place = 0;   // where it was made on the screen
    int row = 0;
};

// Samples moved by s: new[i] = old[i - s] inside the trace, else 0.
void shift_samples(std::vector<int16_t>& x, int s) {
    std::vector<int16_t> moved(x.size(), 0);
    const long n = static_cast<long>(x.size());
    for (long i = 0; i < n; ++i)
        if (i - s >= 0 && i - s < n) moved[static_cast<size_t>(i)] = x[static_cast<size_t>(i - s)];
    x.swap(moved);
}

void cannot_write() {
    print_at(23, 0, "Error: the output file cannot be written.");
    bell();
}

// One static edit session: the moves made between begin_edit_session() and
// end_edit_session(), written into one copy of the output.
struct Session {
    bool ask_first = false;  // the menus ask before the first write
    bool logged = false;     // the log has this session's first line
    bool given_up = false;   // a fault ended the session's writing
    std::string source;      // what the first move copies: empty, the output itself
    std::string time;        // when the session began, for every log line
};
Session session;

std::string log_name() {
    return resolve_dos_name(output_name) + ".log";
}

// Appends one line, prefixed with the session's time, to the log (synced to
// the disk when durable: the line that says a result is kept).
bool log_line(const std::string& text, bool durable = false) {
    File f(std::fopen(log_name().c_str(), "a"));
    return f && std::fprintf(f.get(), "session %s %s\n", session.time.c_str(), text.c_str()) > 0 &&
           std::fflush(f.get()) == 0 && (!durable || ::fsync(fileno(f.get())) == 0);
}

// Before the first move of a session: the confirmation (menus), the copy of
// the output to write into (unless a batch form made it from the input) and
// the session's first log line.  False when nothing may be written.
bool ready_to_write() {
    if (session.given_up) return false;
    if (session.logged) return run_open();
    if (!run_open()) {
        if (session.ask_first) {
            print_at(24, 0, std::string(70, ' '));
            print_at(24, 0, std::string("Write the moves into ") + output_name + "? YES[1],NO[0]");
            if (get_key() != '1') return false;
        }
        std::string err;
        if (!open_run(session.source.empty() ? std::string(output_name) : session.source, err)) {
            session.given_up = true;
            cannot_write();
            return false;
        }
    }
    if (!log_line(std::string("edits ") + output_name + " (input " + input_name + ")")) {
        session.given_up = true;
        discard_run();
        print_at(23, 0, "Error: the log " + log_name() + " cannot be written.");
        bell();
        return false;
    }
    session.logged = true;
    return true;
}

// A fault in the copy: the session's moves are given up (the log keeps them).
void give_up() {
    session.given_up = true;
    discard_run();
    log_line("not saved: the copy could not be written");
    cannot_write();
}

// Moves the samples of the traces from the earlier mark to the later one,
// inclusive, by offset(b) - offset(a) samples; headers stay as they are.
void move_marked(const Mark& a, const Mark& b) {
    const MapTrace first = std::min(a.trace, b.trace);
    const MapTrace last = std::max(a.trace, b.trace);
    const int s = b.offset - a.offset;
    if (!ready_to_write()) return;
    const int n = std::max<int>(params.sample_count, 0);
    seis::TraceFile f;
    if (!f.open_as(resolve_dos_name(output_file()), seis::TraceFile::Mode::kReadWrite, n))
        return give_up();
    std::vector<int16_t> x(static_cast<size_t>(n));
    for (int entry = first.entry;
         entry >= 0 && static_cast<size_t>(entry) < record_map.entries.size();) {
        const RecordMapEntry& e = record_map.entries[static_cast<size_t>(entry)];
        for (int i = 0; i < e.count; ++i) {
            const MapTrace t{entry, i};
            if (t < first || last < t) continue;
            const int64_t k = e.first_trace + i;
            if (!log_line("record " + std::to_string(e.record) + " trace " + std::to_string(i + 1) +
                          " file-trace " + std::to_string(e.first_trace + i + 1) + " shift " +
                          std::to_string(s)))
                return give_up();
            if (f.read_samples(k, x) != seis::TraceIo::kOk) return give_up();
            shift_samples(x, s);
            if (!f.write_samples(k, x)) return give_up();
        }
        if (entry == last.entry || !e.has_next) break;
        entry = e.next;
    }
}

}  // namespace

void begin_edit_session(bool ask_first, const std::string& source) {
    session = Session{};
    session.ask_first = ask_first;
    session.source = source;
    char when[32];
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &t);
    session.time = when;
}

const char* end_edit_session() {
    if (session.given_up) return "Error: The output file cannot be written.";
    if (!run_open()) return nullptr;
    // The edited file goes in place first and the "saved" line follows, so
    // the line never claims a file that is not there.  The signals are held
    // over both: a stop at that moment still gets its line.
    seis::SignalHold hold;
    std::string err;
    if (!commit_run(err)) {
        if (session.logged) log_line("not saved: " + err);
        return "Error: The output file cannot be written.";
    }
    if (session.logged) log_line(std::string("saved ") + output_name, true);
    return nullptr;
}

bool same_bytes(const char* a, const char* b) {
    File fa(dos_fopen(a, "rb")), fb(dos_fopen(b, "rb"));
    if (!fa || !fb) return false;
    std::vector<char> x(size_t{1} << 16), y(x.size());
    for (;;) {
        const size_t n = std::fread(x.data(), 1, x.size(), fa.get());
        const size_t m = std::fread(y.data(), 1, y.size(), fb.get());
        if (n != m || !std::equal(x.begin(), x.begin() + static_cast<long>(n), y.begin()))
            return false;
        if (n == 0) return !std::ferror(fa.get()) && !std::ferror(fb.get());
    }
}

EarlierEdit ask_about_earlier_edit() {
    write_text(std::string("\nThe output file ") + output_name + " is not a copy of " + input_name +
               ": it may hold an earlier edit.\n");
    write_text("EDIT IT AGAIN[1], REPLACE IT BY A NEW COPY[2], LEAVE IT[Esc]??");
    const uint8_t key = get_key();
    write_text("\n");
    if (key == '1') return EarlierEdit::kResume;
    if (key == '2') return EarlierEdit::kNewCopy;
    return EarlierEdit::kLeave;
}

void static_edit() {
    const int start = find_record(record_map, params.start_record);
    const std::vector<MapTrace> traces =
        start < 0 ? std::vector<MapTrace>{} : map_traces(start, screen_traces());
    if (traces.empty()) {
        bell();
        return;
    }
    Mark a{traces.front(), 0, 0, kTopRow};
    Mark b = a;
    int marks = 0;  // marks made so far (two are shown at most)
    int place = 0;
    int row = kTopRow;
    int step = kFirstStep;
    const int last_place = static_cast<int>(traces.size()) - 1;
    Overlay cross, mark_a, mark_b;
    // The marks are drawn older first and taken away in the opposite order.
    auto show_marks = [&] {
        mark_b.erase();
        mark_a.erase();
        if (marks >= 2) mark_a.draw(mark_points(trace_column(a.place), a.row), kMarkColour);
        if (marks >= 1) mark_b.draw(mark_points(trace_column(b.place), b.row), kMarkColour);
    };
    auto redraw = [&] {
        draw_display(kGraphicDisplay);
        mark_a.drop();
        mark_b.drop();
        show_marks();
    };
    for (;;) {
        print_at(24, 0, std::string(70, ' '));
        print_at(24, 0, "Esc:Exit F1:Mark  F2:Redraw  F3:Move");
        cross.draw(cross_points(trace_column(place), row), kCrossColour);
        const uint8_t k = next_key();
        cross.erase();
        int rows = 0;    // cursor rows to move, in steps
        int places = 0;  // traces to move
        switch (k) {
            case key::kF1:
                a = b;
                b = {traces[static_cast<size_t>(place)], (row - kTopRow) / std::max(time_zoom, 1),
                     place, row};
                marks = std::min(marks + 1, 2);
                show_marks();
                break;
            case key::kF1 + 2:
                move_marked(a, b);
                redraw();
                continue;
            case key::kF1 + 1:
                redraw();
                continue;
            case key::kEsc:
                return;
            case key::kUp:
                rows = -1;
                break;
            case key::kDown:
                rows = 1;
                break;
            case key::kLeft:
                places = -1;
                break;
            case key::kRight:
                places = 1;
                break;
            case key::kHome:
                rows = -1, places = -1;
                break;
            case key::kPgUp:
                rows = -1, places = 1;
                break;
            case key::kEnd:
                rows = 1, places = -1;
                break;
            case key::kPgDn:
                rows = 1, places = 1;
                break;
            case '+':
                step *= 2;
                break;
            case '-':
                step /= 2;
                break;
            default:
                break;
        }
        step = std::clamp(step, 1, kMaxStep);
        if (rows != 0) {
            row += rows * step;
            if (row > bottom_row()) {
                row = bottom_row() - 1;
                bell();
            } else if (row < kTopRow) {
                row = kTopRow;
                bell();
            }
        }
        if (places != 0) {
            if (place + places < 0 || place + places > last_place)
                bell();
            else
                place += places;
        }
    }
}

}  // namespace qlook
