#include "seisconv/cards.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <numeric>
#include <set>

#include "seisconv/cards_check.h"
#include "seisconv/line_fit.h"

namespace seisconv {

namespace {

// A position falls on a station when it lies within this fraction of the
// station spacing from one (surveyed positions stray a little from the plan).
constexpr double kOnStation = 0.1;
// Deck lines: at most 254 characters and 60 words.
constexpr size_t kMaxLine = 254;
constexpr int kMaxWords = 60;
// One *SORT pass sorts at most this many traces (a sort table of 32767
// entries less its head and tail).
constexpr long kMaxSortTraces = 32765;

std::string num(long long v) {
    return std::to_string(v);
}

// A real as a short decimal text: at most `decimals` digits after the point,
// trailing zeros dropped, never "-0".
std::string decimal(double v, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    std::string s = buf;
    if (s.find('.') != std::string::npos) {
        while (s.back() == '0') s.pop_back();
        if (s.back() == '.') s.pop_back();
    }
    if (s == "-0") s = "0";
    return s;
}

std::string position_text(double x) {
    return decimal(x, 4);
}

int word_count(const std::string& line) {
    int words = 0;
    bool in_word = false;
    for (char c : line) {
        bool blank = c == ' ';
        if (!blank && !in_word) ++words;
        in_word = !blank;
    }
    return words;
}

bool fits_line(const std::string& line) {
    return line.size() <= kMaxLine && word_count(line) <= kMaxWords;
}

// The multiplier the geometry finds for a decimal field (the smallest of 2, 4,
// 5, 8, 10, 20, 40, ... that divides 10^d and makes the field whole, d the
// digits after the point; 1 without a point); 0 when it or the field times
// it exceeds 32767.
long field_multiplier(const std::string& text) {
    size_t point = text.find('.');
    if (point == std::string::npos) return 1;
    size_t d = text.size() - point - 1;
    if (d == 0) return 1;
    if (d > 8) return 0;
    long m = 1;
    for (size_t i = 0; i < d; ++i) m *= 10;
    double x = std::strtod(text.c_str(), nullptr);
    long b = std::lround(std::fabs(x) * static_cast<double>(m));
    long best = m;
    bool found = false;
    for (long v = 1; v < m && !found; v *= 10) {
        for (long f : {2L, 4L, 5L, 8L, 10L}) {
            long c = v * f;
            if (m % c == 0 && b % (m / c) == 0) {
                best = c;
                found = true;
                break;
            }
        }
    }
    if (best > 32767) return 0;
    if (static_cast<long>(std::fabs(x) * static_cast<double>(best)) > 32767) return 0;
    return best;
}

// Every position of the list lies on the grid origin + n * spacing.
bool on_grid(const std::vector<double>& xs, double origin, double spacing) {
    for (double x : xs) {
        double f = (x - origin) / spacing;
        if (std::fabs(f - std::nearbyint(f)) > kOnStation) return false;
    }
    return true;
}

// The greatest common spacing of the positions, or 0 with a message.  The
// candidates are the median interval between neighbouring positions and its
// fractions, largest first; each is fitted to the positions by least squares
// and taken when every position then lies on a station.
double find_spacing(const std::vector<double>& xs, std::string& err) {
    std::vector<double> p(xs);
    std::sort(p.begin(), p.end());
    double scale = std::max(std::fabs(p.front()), std::fabs(p.back()));
    double same = 1e-9 * std::max(scale, 1.0);
    std::vector<double> distinct;
    for (double x : p)
        if (distinct.empty() || x - distinct.back() > same) distinct.push_back(x);
    if (distinct.size() < 2) {
        err = "every receiver stands at position " + position_text(p.front()) +
              ": the station spacing cannot be found; give it";
        return 0;
    }
    std::vector<double> gaps;
    for (size_t i = 1; i < distinct.size(); ++i) gaps.push_back(distinct[i] - distinct[i - 1]);
    std::sort(gaps.begin(), gaps.end());
    const double median = gaps[gaps.size() / 2];
    const double x0 = distinct.front();
    for (int k = 1; k <= 100; ++k) {
        double d0 = median / k;
        double sn = 0, sx = 0, snn = 0, snx = 0, count = 0;
        std::vector<double> n(distinct.size());
        for (size_t i = 0; i < distinct.size(); ++i) {
            n[i] = std::nearbyint((distinct[i] - x0) / d0);
            sn += n[i];
            sx += distinct[i] - x0;
            snn += n[i] * n[i];
            snx += n[i] * (distinct[i] - x0);
            count += 1;
        }
        double den = count * snn - sn * sn;
        if (den <= 0) continue;
        double d = (count * snx - sn * sx) / den;
        double a = (sx - d * sn) / count;
        if (!(d > 0)) continue;
        bool fits = true;
        for (size_t i = 0; i < distinct.size() && fits; ++i)
            if (std::fabs(distinct[i] - x0 - a - n[i] * d) > kOnStation * d) fits = false;
        if (fits) return d;
    }
    err = "the receiver positions have no common station spacing (their usual interval is " +
          position_text(median) + "); give the spacing";
    return 0;
}

// Where station 0 of the grid lies: position 0 when the positions fall on
// multiples of the spacing, else the mean place of the grid through them.
double grid_origin(const std::vector<double>& xs, double d) {
    if (on_grid(xs, 0.0, d)) return 0.0;
    const double x0 = *std::min_element(xs.begin(), xs.end());
    double sum = 0;
    for (double x : xs) sum += x - x0 - d * std::nearbyint((x - x0) / d);
    return x0 + sum / static_cast<double>(xs.size());
}

struct Shot {
    int ssn = 0;
    long station = 0;
    double source_x = 0;
    double inline_offset = 0;       // source position less its station's
    std::string inline_text = "0";  // as the card writes it
    double perpendicular = 0;       // cross-line distance from the receivers
    std::string perpendicular_text = "0";
    std::vector<std::optional<long>> receiver;  // station of each channel, index 0 = channel 1
    size_t pattern = 0;
    std::vector<int> omitted;
};

struct Pattern {
    long shot = 0;                              // shot station of its first shot
    std::vector<std::optional<long>> relative;  // receiver station minus shot station
};

// Fills channels no shot of the pattern has, so that the card stays within
// the stations of the spread: between two known channels on their straight
// line where it falls on whole stations, else the nearest known channel.
std::vector<long> filled(const std::vector<std::optional<long>>& rel) {
    const size_t n = rel.size();
    std::vector<long> v(n, 0);
    for (size_t c = 0; c < n; ++c) {
        if (rel[c]) {
            v[c] = *rel[c];
            continue;
        }
        std::optional<size_t> a, b;
        for (size_t i = c; i-- > 0;)
            if (rel[i]) {
                a = i;
                break;
            }
        for (size_t i = c + 1; i < n; ++i)
            if (rel[i]) {
                b = i;
                break;
            }
        if (a && b) {
            long span = static_cast<long>(*b - *a), rise = *rel[*b] - *rel[*a];
            v[c] =
                rise % span == 0 ? *rel[*a] + static_cast<long>(c - *a) * (rise / span) : *rel[*a];
        } else {
            v[c] = a ? *rel[*a] : *rel[*b];
        }
    }
    return v;
}

// The receiver stations as triples: first station, channels, increment.
std::string triples(const std::vector<long>& st) {
    std::string out;
    size_t c = 0;
    while (c < st.size()) {
        long inc = 1;
        size_t n = 1;
        if (c + 1 < st.size()) {
            inc = st[c + 1] - st[c];
            n = 2;
            while (c + n < st.size() && st[c + n] - st[c + n - 1] == inc) ++n;
            // A run of two that would split a longer run after it stays alone.
            if (n == 2 && c + 3 < st.size() && st[c + 2] - st[c + 1] == st[c + 3] - st[c + 2]) {
                n = 1;
                inc = 1;
            }
        }
        out += " " + num(st[c]) + " " + num(static_cast<long>(n)) + " " + num(inc);
        c += n;
    }
    return out;
}

// Omitted channels as (first, last) pairs.
std::string omit_pairs(const std::vector<int>& omitted) {
    std::string out;
    size_t i = 0;
    while (i < omitted.size()) {
        size_t j = i;
        while (j + 1 < omitted.size() && omitted[j + 1] == omitted[j] + 1) ++j;
        out += " " + num(omitted[i]) + " " + num(omitted[j]);
        i = j + 1;
    }
    return out;
}

bool fits16(long long v) {
    return v >= -32768 && v <= 32767;
}

struct Mean {
    double sum = 0;
    long count = 0;
    void add(double v) {
        sum += v;
        ++count;
    }
    bool known() const { return count > 0; }
    double value() const { return sum / static_cast<double>(count); }
};

// The SE cards, one per station that has an elevation, after their comment.
std::string se_section(const std::vector<TraceGeometry>& traces,
                       const std::vector<long>& source_station,
                       const std::vector<long>& receiver_station) {
    std::map<long, Mean> receiver, surface_at_source, depth;
    for (size_t i = 0; i < traces.size(); ++i) {
        const TraceGeometry& t = traces[i];
        if (t.receiver_elevation) receiver[receiver_station[i]].add(*t.receiver_elevation);
        if (t.source_elevation) surface_at_source[source_station[i]].add(*t.source_elevation);
        if (t.source_depth) depth[source_station[i]].add(*t.source_depth);
    }
    std::set<long> stations;
    for (const auto& m : {&receiver, &surface_at_source})
        for (const auto& [st, v] : *m) stations.insert(st);
    std::string out;
    for (long st : stations) {
        auto r = receiver.find(st);
        auto s = surface_at_source.find(st);
        auto d = depth.find(st);
        // The surface at a source is its own elevation, else the receiver's.
        double surface = s != surface_at_source.end() ? s->second.value() : r->second.value();
        double rec = r != receiver.end() ? r->second.value() : surface;
        double src = surface - (d != depth.end() ? d->second.value() : 0.0);
        std::string src_text = decimal(src, 2), rec_text = decimal(rec, 2);
        out += "SE " + num(st) + " " + src_text;
        if (rec_text != src_text) out += " " + rec_text;
        out += "\n";
    }
    if (out.empty()) return out;
    return "! SE cards for *SURF: put them under *SURF after its ALVF card\n" + out;
}

}  // namespace

void settle_elevations(std::vector<TraceGeometry>& traces) {
    auto nonzero = [](const std::optional<double>& v) { return v && *v != 0; };
    bool any = false, any_source = false, any_receiver = false;
    for (const TraceGeometry& t : traces) {
        any_source = any_source || nonzero(t.source_elevation);
        any_receiver = any_receiver || nonzero(t.receiver_elevation);
        any = any || nonzero(t.source_depth);
    }
    any = any || any_source || any_receiver;
    for (TraceGeometry& t : traces) {
        if (!any) {
            t.receiver_elevation.reset();
            t.source_depth.reset();
        }
        if (!any || (!any_source && any_receiver)) t.source_elevation.reset();
    }
}

bool geometry_cards(const std::vector<TraceGeometry>& traces, const CardOptions& opts,
                    std::string& out, std::string& err) {
    std::string se;
    if (!geometry_cards(traces, opts, out, se, err)) return false;
    out += se;
    return true;
}

bool geometry_cards(const std::vector<TraceGeometry>& given, const CardOptions& opts,
                    std::string& out, std::string& se, std::string& err) {
    out.clear();
    se.clear();
    err.clear();
    // Positions in the plane become distances along the best-fitting line.
    const LineFit fit = fit_line(given);
    const std::vector<TraceGeometry>& traces = fit.traces;
    if (traces.empty()) {
        err = "no traces to describe";
        return false;
    }

    // Records, channels and positions that the cards can carry.
    auto trace_name = [&](size_t i) {
        return "record " + num(traces[i].record) + " channel " + num(traces[i].channel);
    };
    int channels = 0;
    std::vector<double> receiver_x;
    for (size_t i = 0; i < traces.size(); ++i) {
        const TraceGeometry& t = traces[i];
        if (t.record < -32767 || t.record > 32767) {
            err = "record " + num(t.record) + " does not fit an SSN (-32767 to 32767)";
            return false;
        }
        if (t.channel < 1 || t.channel > 32767) {
            err = "channel " + num(t.channel) + " of record " + num(t.record) +
                  " is not a channel number (1 to 32767)";
            return false;
        }
        bool finite = std::isfinite(t.source_x) && std::isfinite(t.receiver_x);
        for (const auto* o : {&t.source_elevation, &t.receiver_elevation, &t.source_depth})
            if (*o && !std::isfinite(**o)) finite = false;
        if (!finite) {
            err = trace_name(i) + " has a position or elevation that is not a number";
            return false;
        }
        channels = std::max(channels, t.channel);
        receiver_x.push_back(t.receiver_x);
    }

    if (std::all_of(traces.begin(), traces.end(),
                    [](const TraceGeometry& t) { return t.source_x == 0 && t.receiver_x == 0; })) {
        err =
            "the headers carry no positions (every source and receiver position is 0): "
            "cards would put every trace at one station; fix the headers or write the cards "
            "by hand";
        return false;
    }

    // The station spacing, as the PTRN card writes it.
    double raw = 0;
    if (opts.station_spacing) {
        raw = *opts.station_spacing;
        if (!std::isfinite(raw) || raw <= 0) {
            err = "the station spacing must be a positive number, not " + position_text(raw);
            return false;
        }
    } else {
        raw = find_spacing(receiver_x, err);
        if (raw == 0) return false;
    }
    // Stations count from position 0 where the receivers allow, else from the
    // grid through the receivers.
    std::string spacing_text;
    double spacing = 0, origin = 0;
    for (int dec = 0; dec <= 6 && spacing_text.empty(); ++dec) {
        std::string text = decimal(raw, dec);
        double d = std::strtod(text.c_str(), nullptr);
        if (!(d > 0)) continue;
        // A given spacing is written as given; a found one as the shortest
        // decimal near it that keeps every receiver on a station (the plan's
        // spacing, when surveyed positions stray from it).
        if (std::fabs(d - raw) > (opts.station_spacing ? 1e-9 : 1e-2) * raw) continue;
        double o = grid_origin(receiver_x, d);
        if (!on_grid(receiver_x, o, d)) continue;
        spacing_text = text;
        spacing = d;
        origin = o;
    }
    if (spacing_text.empty()) {
        spacing = raw;
        // The grid through position 0 when most receivers are on it, else the
        // grid through the first receiver; the first receiver off it is named.
        size_t at_zero = 0;
        for (double x : receiver_x) at_zero += on_grid({x}, 0.0, raw) ? 1 : 0;
        origin = 2 * at_zero >= receiver_x.size() ? 0.0 : receiver_x.front();
        for (size_t i = 0; i < traces.size(); ++i) {
            if (on_grid({traces[i].receiver_x}, origin, raw)) continue;
            err = "receiver position " + position_text(traces[i].receiver_x) + " of " +
                  trace_name(i) + " does not fall on a station (stations " + position_text(raw) +
                  " apart from position " + position_text(origin) + ")";
            return false;
        }
        err = "the station spacing " + position_text(raw) +
              " cannot be written as a short decimal; give the spacing";
        return false;
    }
    long hormult = field_multiplier(spacing_text);
    if (hormult == 0) {
        err = "the station spacing " + spacing_text +
              " has no 16-bit multiplier; give a spacing with fewer decimals";
        return false;
    }
    // Station numbers: position / spacing where they and the CDP numbers
    // (receiver + shot station) fit 16-bit words, else counted from 1.
    std::vector<long long> sn(traces.size()), rn(traces.size());
    long long lowest = 0;
    for (size_t i = 0; i < traces.size(); ++i) {
        for (double x : {traces[i].source_x, traces[i].receiver_x})
            if (std::fabs((x - origin) / spacing) > 1e9) {
                err = "position " + position_text(x) + " of " + trace_name(i) +
                      " lies too far along the line for station numbers";
                return false;
            }
        sn[i] = std::llround((traces[i].source_x - origin) / spacing);
        rn[i] = std::llround((traces[i].receiver_x - origin) / spacing);
        long long m = std::min(sn[i], rn[i]);
        if (i == 0 || m < lowest) lowest = m;
    }
    auto fits = [&](long long shift) {
        for (size_t i = 0; i < traces.size(); ++i) {
            long long s = sn[i] + shift, r = rn[i] + shift;
            if (!fits16(s) || !fits16(r) || s + r < -32767 || s + r > 32766) return false;
        }
        return true;
    };
    long long shift = 0;
    // The headers' CDP numbers, where they carry them: CDP = shot station +
    // receiver station, so the most common half difference moves the
    // stations to give the same numbers.
    std::map<long long, long> cdp_shift;
    for (size_t i = 0; i < traces.size(); ++i) {
        if (traces[i].cdp == 0) continue;
        const long long diff = traces[i].cdp - sn[i] - rn[i];
        if (diff % 2 == 0) ++cdp_shift[diff / 2];
    }
    bool cdp_matched = false;
    if (opts.first_station) {
        shift = *opts.first_station - lowest;
    } else if (!cdp_shift.empty()) {
        auto best =
            std::max_element(cdp_shift.begin(), cdp_shift.end(),
                             [](const auto& x, const auto& y) { return x.second < y.second; });
        if (fits(best->first)) {
            shift = best->first;
            cdp_matched = true;
        }
    }
    if (opts.first_station && !fits(shift)) {
        err = "--first-station " + num(*opts.first_station) +
              " puts stations or CDP numbers beyond 16 bits";
        return false;
    }
    if (!fits(shift)) {
        shift = 1 - lowest;
        if (!fits(shift)) {
            err =
                "the line spans too many stations for 16-bit CDP numbers (receiver + shot "
                "station): at a spacing of " +
                spacing_text + " a line may be at most " + position_text(16382.0 * spacing) +
                " long; give a larger station spacing";
            return false;
        }
    }
    std::vector<long> source_station(traces.size()), receiver_station(traces.size());
    for (size_t i = 0; i < traces.size(); ++i) {
        source_station[i] = static_cast<long>(sn[i] + shift);
        receiver_station[i] = static_cast<long>(rn[i] + shift);
    }

    // Shots, in SSN order, each with the receiver station of every channel.
    std::map<int, Shot> by_ssn;
    long long widest = 0;
    for (size_t i = 0; i < traces.size(); ++i) {
        const TraceGeometry& t = traces[i];
        auto [it, fresh] = by_ssn.try_emplace(t.record);
        Shot& s = it->second;
        if (fresh) {
            s.ssn = t.record;
            s.station = source_station[i];
            s.source_x = t.source_x;
            s.receiver.resize(static_cast<size_t>(channels));
        } else if (s.station != source_station[i]) {
            err = "record " + num(t.record) + " has sources at two stations (positions " +
                  position_text(s.source_x) + " and " + position_text(t.source_x) + ")";
            return false;
        }
        auto& slot = s.receiver[static_cast<size_t>(t.channel - 1)];
        if (slot) {
            err = trace_name(i) + " comes twice";
            return false;
        }
        slot = receiver_station[i];
        widest = std::max(
            widest, std::llabs(static_cast<long long>(source_station[i]) - receiver_station[i]));
    }
    // A source between stations: the rest of its distance from its station
    // is the in-line offset of its card, written with as many decimals (2,
    // 1 or none) as keep the common multiplier of the offsets and every
    // offset within 16 bits.
    double farthest = static_cast<double>(widest) * spacing;
    for (auto& [ssn, sh] : by_ssn) {
        sh.inline_offset =
            sh.source_x - (origin + static_cast<double>(sh.station - shift) * spacing);
        // A surveyed source that strays a little from its station (half a
        // length unit at most, and within the tolerance of a station) stands
        // on it.
        if (std::fabs(sh.inline_offset) <= std::min(0.5, kOnStation * spacing))
            sh.inline_offset = 0;
        farthest =
            std::max(farthest, static_cast<double>(widest) * spacing + std::fabs(sh.inline_offset));
    }
    // A cross-line distance of the source from its receivers that is the
    // same (within half a length unit) for a whole shot is its perpendicular
    // offset.
    {
        std::map<int, std::pair<double, double>> range;  // lowest, highest per shot
        for (size_t i = 0; i < traces.size(); ++i) {
            const double p = fit.source_cross[i] - fit.receiver_cross[i];
            auto [it, fresh] = range.try_emplace(traces[i].record, p, p);
            it->second.first = std::min(it->second.first, p);
            it->second.second = std::max(it->second.second, p);
        }
        for (auto& [ssn, sh] : by_ssn) {
            const auto [lo, hi] = range.at(ssn);
            const double p = (lo + hi) / 2;
            sh.perpendicular = hi - lo <= 0.5 && std::fabs(p) > 0.5 ? std::fabs(p) : 0;
            farthest = std::max(farthest, std::hypot(farthest, sh.perpendicular));
        }
    }
    long multiplier = 0;
    for (int dec = 2; dec >= 0 && multiplier == 0; --dec) {
        long m = hormult;
        for (auto& [ssn, sh] : by_ssn) {
            sh.inline_text = decimal(sh.inline_offset, dec);
            sh.perpendicular_text = decimal(sh.perpendicular, dec);
            const long f = field_multiplier(sh.inline_text);
            const long g = field_multiplier(sh.perpendicular_text);
            if (f == 0 || g == 0) {
                m = 0;
                break;
            }
            m = std::lcm(std::lcm(m, f), g);
            if (m > 32767) break;
        }
        if (m > 0 && m <= 32767 && farthest * static_cast<double>(m) <= 32767.0) multiplier = m;
    }
    if (multiplier == 0) {
        err = "source-receiver offsets reach " + position_text(farthest) +
              ", more than word# 19 holds with the multiplier " + num(hormult) +
              " of the spacing " + spacing_text;
        return false;
    }

    // Patterns: shots whose spreads agree relative to the shot share one (a
    // spread rolling with its shot); a fixed spread gets one per shot position.
    std::vector<Shot*> shots;
    for (auto& [ssn, s] : by_ssn) shots.push_back(&s);
    std::vector<Pattern> patterns;
    for (Shot* s : shots) {
        std::vector<std::optional<long>> rel(static_cast<size_t>(channels));
        for (size_t c = 0; c < rel.size(); ++c) {
            if (s->receiver[c])
                rel[c] = *s->receiver[c] - s->station;
            else
                s->omitted.push_back(static_cast<int>(c + 1));
        }
        bool placed = false;
        for (size_t p = 0; p < patterns.size() && !placed; ++p) {
            auto& known = patterns[p].relative;
            bool agree = true;
            for (size_t c = 0; c < rel.size() && agree; ++c)
                if (rel[c] && known[c] && *rel[c] != *known[c]) agree = false;
            if (!agree) continue;
            for (size_t c = 0; c < rel.size(); ++c)
                if (rel[c]) known[c] = rel[c];
            s->pattern = p;
            placed = true;
        }
        if (!placed) {
            if (patterns.size() == 32767) {
                err = "the survey needs more than 32767 shot-receiver patterns";
                return false;
            }
            s->pattern = patterns.size();
            patterns.push_back({s->station, rel});
        }
    }

    // The self-check: *SORT's computation on the cards for every trace,
    // against the headers' positions.  The stations are those the cards
    // give: the shot station of the shot's card, the receiver station of its
    // pattern's channel moved with the shot.
    CardCheck check;
    {
        std::vector<std::vector<long>> spread(patterns.size());
        for (size_t p = 0; p < patterns.size(); ++p) spread[p] = filled(patterns[p].relative);
        std::vector<CardTrace> ct(traces.size());
        for (size_t i = 0; i < traces.size(); ++i) {
            const Shot& sh = by_ssn.at(traces[i].record);
            ct[i] = CardTrace{
                traces[i].record,
                traces[i].channel,
                sh.station,
                sh.station + spread[sh.pattern][static_cast<size_t>(traces[i].channel - 1)],
                std::strtod(sh.inline_text.c_str(), nullptr),
                std::strtod(sh.perpendicular_text.c_str(), nullptr),
                traces[i].source_x,
                traces[i].receiver_x,
                fit.recorded_offset[i]};
        }
        const double base = origin - static_cast<double>(shift) * spacing;
        if (!check_cards(ct, spacing, base, multiplier, check, err)) {
            err = "no cards that place every trace: " + err;
            return false;
        }
        if (opts.check) *opts.check = check;
    }

    std::string cards = "! Geometry cards for *SORT: station " + num(lowest + shift) +
                        " at position " +
                        position_text(origin + static_cast<double>(lowest) * spacing) +
                        ", stations " + spacing_text + " apart\n";
    if (fit.projected)
        cards += "! Positions projected on their best-fitting straight line (" +
                 decimal(fit.direction_degrees, 2) +
                 " degrees from the x axis), distances along it from its lowest position; "
                 "largest distance of a position from it " +
                 decimal(fit.largest_distance, 2) + "\n";
    cards += "! CDP = shot station + receiver station: midpoints binned every " +
             decimal(spacing / 2, 4) + " (half a station)" +
             (cdp_matched ? ", numbered as the headers' CDPs" : "") + "\n";
    if (static_cast<long>(traces.size()) > kMaxSortTraces)
        cards += "! " + num(static_cast<long>(traces.size())) +
                 " traces: one *SORT pass sorts at most " + num(kMaxSortTraces) +
                 "; sort the survey in parts\n";
    if (!opts.length_unit)
        cards +=
            "! The headers state no length unit: meters assumed (PTRN field 3: 0 feet, 1 "
            "meters)\n";
    cards += "PTRN " + spacing_text + " " + num(channels) + " " +
             num(static_cast<long>(opts.length_unit.value_or(1))) + "\n";
    for (size_t p = 0; p < patterns.size(); ++p) {
        std::vector<long> st = filled(patterns[p].relative);
        for (long& v : st) v += patterns[p].shot;
        for (long v : st)
            if (!fits16(v)) {
                err = "pattern " + num(static_cast<long>(p + 1)) +
                      " reaches beyond 16-bit station numbers";
                return false;
            }
        std::string line =
            "PN " + num(static_cast<long>(p + 1)) + " " + num(patterns[p].shot) + triples(st);
        if (!fits_line(line)) {
            err = "the spread of pattern " + num(static_cast<long>(p + 1)) + " (first record " +
                  num(std::find_if(shots.begin(), shots.end(),
                                   [&](const Shot* s) { return s->pattern == p; })[0]
                          ->ssn) +
                  ") is too irregular for one PN card";
            return false;
        }
        cards += line + "\n";
    }
    cards += "SHOT\n";

    // Shots that step evenly in SSN and station, with one pattern and the same
    // channels missing, share an SNSN card.
    auto alike = [&](size_t a, size_t b) {
        return shots[a]->pattern == shots[b]->pattern && shots[a]->omitted == shots[b]->omitted &&
               shots[a]->inline_text == shots[b]->inline_text &&
               shots[a]->perpendicular_text == shots[b]->perpendicular_text;
    };
    auto steps = [&](size_t a) {
        return std::make_pair(shots[a + 1]->ssn - shots[a]->ssn,
                              shots[a + 1]->station - shots[a]->station);
    };
    auto run_end = [&](size_t i) {
        size_t j = i;
        if (i + 1 < shots.size() && alike(i, i + 1)) {
            j = i + 1;
            while (j + 1 < shots.size() && alike(j, j + 1) && steps(j) == steps(i)) ++j;
        }
        return j;
    };
    for (size_t i = 0; i < shots.size();) {
        size_t j = run_end(i);
        // Two shots that would break a longer run after them: the first alone.
        if (j == i + 1 && run_end(j) > j + 1) j = i;
        const Shot& a = *shots[i];
        std::string tail = " " + num(static_cast<long>(a.pattern + 1));
        std::string omit = omit_pairs(a.omitted);
        std::string line;
        if (j > i) {
            const Shot& b = *shots[j];
            line = "SNSN < " + num(a.ssn) + " " + num(b.ssn) + " " + num(steps(i).first) + " > < " +
                   num(a.station) + " " + num(b.station) + " " + num(steps(i).second) + " >";
        } else {
            line = "SN " + num(a.ssn) + " " + num(a.station);
        }
        // Channels missing from the input are skipped by the sort anyway; the
        // card names them when it has room.
        const std::string in = " " + a.inline_text, perp = " " + a.perpendicular_text;
        if (!omit.empty() && fits_line(line + tail + in + perp + " 1" + omit))
            tail += in + perp + " 1" + omit;
        else if (a.perpendicular_text != "0")
            tail += in + perp;
        else if (a.inline_text != "0")
            tail += in;
        cards += line + tail + "\n";
        i = j + 1;
    }

    se = se_section(traces, source_station, receiver_station);
    out = cards;
    return true;
}

}  // namespace seisconv
