/*
 * Reads animation curve text into named channels and evaluates those curves at any time. The text
 * has a header of animVersion, timeUnit and angularUnit, then "anim" lines naming a node
 * attribute, each followed by an animData block of keys. A word_reader splits the text into words
 * and tracks lines; curve_parser walks headers and blocks and throws read_error on bad input,
 * which engineAnimReadCurves turns into an error string with no channels. Assembly gives each key
 * in and out tangents. Evaluation builds one cached cubic segment at a time: Hermite for
 * unweighted curves, Bézier with a root search for weighted ones. Outside the keys, the curve's
 * infinity modes apply.
 */
#include "anim/anim_curve_file.h"

#include "core/string_util.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>

namespace {

// ---- words ----------------------------------------------------------------------------

// Words are maximal runs of bytes above 32; the byte ending a word is consumed,
// and one trailing ';' is dropped.
class word_reader {
public:
    // Every read compares against end_, so the data needs no terminator.
    word_reader(const char* data, std::size_t size) : p_(data), end_(data + size) {}

    // The next word; false at the end of the data.
    bool next(std::string& word)
    {
        // Bytes at or below 32 (spaces, tabs, line breaks, control bytes) are skipped, and each
        // '\n' among them is counted.
        word.clear();
        while (p_ < end_ && static_cast<unsigned char>(*p_) <= 32) advance();
        if (p_ >= end_) return false;
        // The line of the word's first byte, used in error and warning messages.
        word_line_ = line_;
        while (p_ < end_ && static_cast<unsigned char>(*p_) > 32) word.push_back(*p_++);
        // Records whether this word was the last on its line, checked before the ending byte is
        // consumed; next_on_line and skip_line rely on it. In "a b\n" it is false after "a" and
        // true after "b".
        ended_line_ = p_ >= end_ || *p_ == '\n' || *p_ == '\r';
        if (p_ < end_) advance();
        // Only one ';' is removed, so "1;;" becomes "1;".
        if (!word.empty() && word.back() == ';') word.pop_back();
        return true;
    }

    // The next word if it is on the current line.
    bool next_on_line(std::string& word)
    {
        // Stops at a line end, so a header line missing its value fails instead of taking the
        // first word of the next line.
        if (ended_line_) return false;
        return next(word);
    }

    // Discards the rest of the current line, unless the last word already ended it.
    void skip_line()
    {
        // Without this check, a word that ended its line would make skip_line discard the whole
        // following line.
        if (ended_line_) return;
        while (p_ < end_ && *p_ != '\n' && *p_ != '\r') ++p_;
        // A '\r' also ends the line; the '\n' of a "\r\n" pair is consumed later by next's
        // whitespace skip, which still counts the line.
        if (p_ < end_) advance();
        ended_line_ = true;
    }

    int line() const { return word_line_; }

private:
    void advance()
    {
        if (*p_ == '\n') ++line_;
        ++p_;
    }

    const char* p_;
    const char* end_;
    int line_ = 1;
    int word_line_ = 1;
    // Starts true, so next_on_line fails before any word has been read.
    bool ended_line_ = true;
};

struct read_error {
    std::string message;
};

// A pending key before assembly.
struct raw_key {
    float time = 0, value = 0;
    int in_type = ANIM_TAN_SPLINE, out_type = ANIM_TAN_SPLINE;
    float in_angle = 0, in_weight = 0, out_angle = 0, out_weight = 0;
};

class curve_parser {
public:
    curve_parser(const char* data, std::size_t size, const std::string& file, anim_read_result& result)
        : words_(data, size), file_(file), result_(result)
    {
    }

    void parse();

private:
    // Builds "file:line: what", then appends the detail in quotes; the throw unwinds straight to
    // engineAnimReadCurves.
    [[noreturn]] void fail(const char* what, const std::string& detail = "")
    {
        std::string msg = zv_asprintf("%s:%d: %s", file_.c_str(), words_.line(), what);
        if (!detail.empty()) msg += " '" + detail + "'";
        throw read_error{msg};
    }

    // Running out of data inside a block fails with that block's message.
    std::string word_in_block(const char* block)
    {
        std::string w;
        if (!words_.next(w)) fail(block);
        return w;
    }

    double number(const std::string& w)
    {
        double v = 0;
        const char* b = w.data();
        const char* e = b + w.size();
        // std::from_chars rejects a leading '+', so one is stripped first. The whole word must
        // then be consumed, so "1.5x" fails; infinities, NaN and magnitudes above
        // k_anim_max_number fail too.
        if (b < e && *b == '+') ++b;
        auto [ptr, ec] = std::from_chars(b, e, v);
        if (ec == std::errc::result_out_of_range) fail("number out of range", w);
        if (ec != std::errc() || ptr != e || !std::isfinite(v)) fail("bad number", w);
        if (std::fabs(v) > k_anim_max_number) fail("number out of range", w);
        return v;
    }

    long integer(const std::string& w)
    {
        long v = 0;
        const char* b = w.data();
        const char* e = b + w.size();
        if (b < e && *b == '+') ++b;
        auto [ptr, ec] = std::from_chars(b, e, v);
        // Trailing characters, overflow of long and values beyond ±k_anim_max_number all fail.
        if (ec != std::errc() || ptr != e) fail("bad integer", w);
        if (v > k_anim_max_number || v < -k_anim_max_number) fail("integer out of range", w);
        return v;
    }

    void find_header(const char* name)
    {
        std::string w;
        // Skips the rest of each non-matching line, so headers must come in the order parse_header
        // asks for them: a timeUnit line before animVersion is passed over while looking for
        // animVersion, and the later timeUnit search then fails.
        while (words_.next(w)) {
            if (w == name) return;
            words_.skip_line();
        }
        fail((std::string("missing header ") + name).c_str());
    }

    void parse_header();
    void parse_block();
    void parse_keys(std::vector<raw_key>& keys, float value_factor);

    word_reader words_;
    const std::string& file_;
    anim_read_result& result_;
    double version_ = 0;
    // Frames per second, used to turn key frames into seconds; 24 unless timeUnit names another
    // known unit.
    float fps_ = 24;
    // Factor applied to angular values and to fixed tangent angles; only angularUnit "rad"
    // replaces it, with 1.
    float angular_ = 0.017453292f;
    std::string attr_name_, node_name_;
    // False until an anim line names both an attribute and a node; keyed blocks seen while it is
    // false are skipped with a warning.
    bool have_names_ = false;
};

void curve_parser::parse_header()
{
    std::string w;
    find_header("animVersion");
    if (!words_.next_on_line(w)) fail("missing animVersion value");
    version_ = number(w);
    find_header("timeUnit");
    if (!words_.next_on_line(w)) fail("missing timeUnit value");
    // An unknown time unit keeps the current rate of 24.
    if (w == "film") fps_ = 24;
    else if (w == "ntsc") fps_ = 30;
    else if (w == "pal") fps_ = 25;
    else if (w == "game") fps_ = 15;
    find_header("angularUnit");
    if (!words_.next_on_line(w)) fail("missing angularUnit value");
    if (w == "rad") angular_ = 1;
}

// Reads keys until a word starting with '}'. Each key is a time, a value, the in and out tangent
// type names, then two integers (three from version 1.1) that are only validated. Last come an
// angle and a weight for each fixed tangent.
void curve_parser::parse_keys(std::vector<raw_key>& keys, float value_factor)
{
    const char* inside = "the file ends inside a keys block";
    for (;;) {
        std::string w = word_in_block(inside);
        if (w[0] == '}') return;
        // Words starting with '{' are skipped, so the opening brace can sit on the keys line or on
        // a line of its own.
        if (w[0] == '{') continue;
        if (static_cast<int>(keys.size()) >= k_anim_max_keys)
            fail(zv_asprintf("too many keys (more than %d)", k_anim_max_keys).c_str());
        raw_key k;
        // Frames become seconds: frame 48 at film rate (24) gives 2 s.
        k.time = static_cast<float>(number(w)) / fps_;
        // value_factor applies the angular factor when the block's output was declared angular.
        k.value = static_cast<float>(number(word_in_block(inside))) * value_factor;
        k.in_type = wordAsTangentType(word_in_block(inside));
        k.out_type = wordAsTangentType(word_in_block(inside));
        integer(word_in_block(inside));
        integer(word_in_block(inside));
        if (version_ >= 1.1) integer(word_in_block(inside));
        if (k.in_type == ANIM_TAN_FIXED) {
            k.in_angle = static_cast<float>(number(word_in_block(inside))) * angular_;
            k.in_weight = static_cast<float>(number(word_in_block(inside)));
        }
        if (k.out_type == ANIM_TAN_FIXED) {
            k.out_angle = static_cast<float>(number(word_in_block(inside))) * angular_;
            k.out_weight = static_cast<float>(number(word_in_block(inside)));
        }
        // Segments need a length: times must rise (by at least a microsecond near zero).
        if (!keys.empty() && !(k.time > keys.back().time + 1e-6f)) {
            // Out-of-order keys only warn. For example, two keys at frame 10 get the same time, so
            // the second is dropped.
            result_.warnings.push_back(zv_asprintf("%s:%d: key at time %g dropped: not after the previous key",
                                                   file_.c_str(), words_.line(), double(k.time)));
            continue;
        }
        keys.push_back(k);
    }
}

anim_curve assembleAnimCurve(const std::vector<raw_key>& keys, bool weighted);

void curve_parser::parse_block()
{
    const char* inside = "the file ends inside an animData block";
    // Defaults used when the block omits them: constant extrapolation on both sides, weighted
    // tangents and unscaled values.
    int pre = ANIM_CONSTANT, post = ANIM_CONSTANT;
    bool weighted = true;
    float value_factor = 1;
    std::vector<raw_key> keys;
    // The line of the animData word, reported in the warning for a block with no names.
    int block_line = words_.line();
    for (;;) {
        std::string w = word_in_block(inside);
        if (w[0] == '}') break;
        if (w == "preInfinity") pre = wordAsInfinityType(word_in_block(inside));
        else if (w == "postInfinity") post = wordAsInfinityType(word_in_block(inside));
        else if (w == "weighted") weighted = integer(word_in_block(inside)) == 1;
        else if (w == "output") value_factor = word_in_block(inside) == "angular" ? angular_ : 1.0f;
        else if (w == "keys") parse_keys(keys, value_factor);
        else words_.skip_line();
    }
    // A block without keys adds no channel and no warning.
    if (keys.empty()) return;
    if (!have_names_) {
        result_.warnings.push_back(
            zv_asprintf("%s:%d: animData block without an anim line skipped", file_.c_str(), block_line));
        return;
    }
    // Exceeding the channel limit is a hard error, unlike the skipped-block warning above.
    if (static_cast<int>(result_.channels->size()) >= k_anim_max_channels)
        fail(zv_asprintf("too many channels (more than %d)", k_anim_max_channels).c_str());
    anim_channel ch;
    // Node "cube1" with attribute "translateX" gives the channel name "cube1.translateX".
    ch.name = node_name_ + "." + attr_name_;
    ch.curve = assembleAnimCurve(keys, weighted);
    ch.curve.pre_infinity = pre;
    ch.curve.post_infinity = post;
    result_.channels->push_back(std::move(ch));
}

void curve_parser::parse()
{
    // The list is created up front so that blocks can append to it; on failure
    // engineAnimReadCurves resets it.
    result_.channels = std::make_shared<anim_channel_list>();
    parse_header();
    std::string w;
    while (words_.next(w)) {
        // Only words on the anim line itself are taken. The first is ignored, the second is the
        // attribute and the third is the node; with fewer words a name stays empty and have_names_
        // becomes false.
        if (w == "anim") {
            std::string path, attr, node;
            words_.next_on_line(path);
            words_.next_on_line(attr);
            words_.next_on_line(node);
            if (attr.size() > 255 || node.size() > 255) fail("name longer than 255 bytes");
            attr_name_ = attr;
            node_name_ = node;
            have_names_ = !attr.empty() && !node.empty();
            // These names apply to every following animData block until the next anim line.
            words_.skip_line();
        } else if (w == "animData") {
            parse_block();
        } else {
            words_.skip_line();
        }
    }
    // A file that parses but yields no channel with keys is an error.
    if (result_.channels->empty()) fail("no animation channel with keys");
}

// ---- assembly ---------------------------------------------------------------------------

void tangent_by_type(int type, const raw_key& k, const raw_key* prev, const raw_key* next, bool in_side, float angle,
                     float weight, float& x, float& y)
{
    // Computes one tangent of key k, with x along time and y along value. A fixed tangent is
    // 3·weight·(cos, sin) of its angle, so build_segment's division by 3 places the control point
    // exactly weight away. A linear tangent is the vector to the neighbour on that side, or (1, 0)
    // at an end. A flat tangent has zero slope and an x taken from the neighbouring interval,
    // borrowing the other side's interval at an end.
    switch (type) {
    case ANIM_TAN_FIXED:
        x = 3 * weight * std::cos(angle);
        y = 3 * weight * std::sin(angle);
        break;
    case ANIM_TAN_LINEAR:
        if (in_side) {
            if (prev) x = k.time - prev->time, y = k.value - prev->value;
            else x = 1, y = 0;
        } else {
            if (next) x = next->time - k.time, y = next->value - k.value;
            else x = 1, y = 0;
        }
        break;
    case ANIM_TAN_FLAT:
        if (in_side) x = prev ? k.time - prev->time : (next ? next->time - k.time : 0);
        else x = next ? next->time - k.time : (prev ? k.time - prev->time : 0);
        y = 0;
        break;
    default:  // step; spline and clamped are smoothed later
        x = 0;
        y = 0;
        break;
    }
}

bool demote_clamped(const raw_key& k, const raw_key* near, const raw_key* far)
{
    // A clamped tangent turns flat when the key's value is within 0.05 of either neighbour; with
    // no far neighbour, the near difference stands in for it. For values 1.0, 1.03, 2.0, the
    // middle key turns flat because its near difference is 0.03.
    float dn = std::fabs(near->value - k.value);
    float df = far ? std::fabs(far->value - k.value) : dn;
    return dn <= 0.05f || df <= 0.05f;
}

void normalise_unweighted(float& x, float& y)
{
    // A negative time part is clipped to zero so the tangent never points back in time; the vector
    // is then scaled to unit length.
    if (x < 0) x = 0;
    float len = std::sqrt(x * x + y * y);
    if (len != 0) {
        x /= len;
        y /= len;
    }
    // A vertical result, (0, ±1), becomes (0.0001, ±0.5), which keeps a small forward time step so
    // the slope y/x stays finite.
    if (x == 0 && y != 0) {
        y = y > 0 ? 0.5f : -0.5f;
        x = 0.0001f;
    }
}

// Turns raw keys into keys with tangents. Slow and fast tangents are computed as linear but stored
// as spline. Spline and undemoted clamped sides take the smoothed tangent. Weighted curves keep
// tangent lengths but clip negative time parts; unweighted ones are normalised. is_static is
// cleared once any tangent has a value part or any value differs from the one before it.
anim_curve assembleAnimCurve(const std::vector<raw_key>& raw, bool weighted)
{
    anim_curve c;
    c.weighted = weighted;
    c.keys.resize(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        raw_key k = raw[i];
        const raw_key* prev = i > 0 ? &raw[i - 1] : nullptr;
        const raw_key* next = i + 1 < raw.size() ? &raw[i + 1] : nullptr;
        bool smooth = false;
        // Demotion is tried only when a previous key exists for the in side, and a next key for
        // the out side.
        if (k.in_type == ANIM_TAN_CLAMPED && prev && demote_clamped(k, prev, next)) k.in_type = ANIM_TAN_FLAT;
        float ix = 0, iy = 0, ox = 0, oy = 0;
        int in_calc = k.in_type;
        if (k.in_type == ANIM_TAN_SLOW || k.in_type == ANIM_TAN_FAST) k.in_type = ANIM_TAN_SPLINE, in_calc = ANIM_TAN_LINEAR;
        else if (k.in_type == ANIM_TAN_SPLINE || k.in_type == ANIM_TAN_CLAMPED) k.in_type = ANIM_TAN_SPLINE, smooth = true;
        tangent_by_type(in_calc, k, prev, next, true, k.in_angle, k.in_weight, ix, iy);
        if (k.out_type == ANIM_TAN_CLAMPED && next && demote_clamped(k, next, prev)) k.out_type = ANIM_TAN_FLAT;
        int out_calc = k.out_type;
        if (k.out_type == ANIM_TAN_SLOW || k.out_type == ANIM_TAN_FAST) k.out_type = ANIM_TAN_SPLINE, out_calc = ANIM_TAN_LINEAR;
        else if (k.out_type == ANIM_TAN_SPLINE || k.out_type == ANIM_TAN_CLAMPED) k.out_type = ANIM_TAN_SPLINE, smooth = true;
        tangent_by_type(out_calc, k, prev, next, false, k.out_angle, k.out_weight, ox, oy);
        if (smooth) {
            float six = 1, siy = 0, sox = 1, soy = 0;
            // At an end, the smoothed tangent is the chord to the only neighbour. In the middle it
            // follows the chord from prev to next, scaled by each side's interval: for prev (0,
            // 0), k at time 1 and next (3, 6), the slope is 2, giving in (1, 2) and out (2, 4). A
            // lone key keeps (1, 0).
            if (next && !prev) {
                six = sox = next->time - k.time;
                siy = soy = next->value - k.value;
            } else if (prev && !next) {
                six = sox = k.time - prev->time;
                siy = soy = k.value - prev->value;
            } else if (prev && next) {
                float dt = next->time - prev->time;
                // Neighbours less than 0.0001 apart in time use the fixed slope 5000 instead of
                // dividing.
                float slope = dt >= 0.0001f ? (next->value - prev->value) / dt : 5000.0f;
                six = k.time - prev->time;
                siy = slope * six;
                sox = next->time - k.time;
                soy = slope * sox;
            }
            // Only sides whose final type is spline take the smoothed tangent, so a side demoted
            // to flat keeps its own.
            if (k.in_type == ANIM_TAN_SPLINE) ix = six, iy = siy;
            if (k.out_type == ANIM_TAN_SPLINE) ox = sox, oy = soy;
        }
        if (!weighted) {
            normalise_unweighted(ix, iy);
            normalise_unweighted(ox, oy);
        } else {
            if (ix < 0) ix = 0;
            if (ox < 0) ox = 0;
        }
        c.keys[i] = {k.time, k.value, ix, iy, ox, oy};
        if (iy != 0 || oy != 0 || (prev && k.value != prev->value)) c.is_static = false;
    }
    return c;
}

// ---- segments ---------------------------------------------------------------------------

const float k_eps = FLT_EPSILON;  // 2^-23, the single-precision machine tolerance

// Horner evaluation of p[0] + p[1]s + … + p[deg]s^deg. For p = {1, 2, 3} at s = 2: (3·2 + 2)·2 + 1
// = 17.
double ag_horner1(const double* p, int deg, double s)
{
    double h = p[deg];
    for (int i = deg - 1; i >= 0; --i) h = h * s + p[i];
    return h;
}

// Brent's zero finder on [a, b] where p changes sign; at most 100 steps.
double ag_zeroin2(double a, double b, double fa, double fb, const double* p, int deg)
{
    double c = a, fc = fa, d = b - a, e = d;
    for (int iter = 0; iter < 100; ++iter) {
        // When b and c end up on the same side, c is reset to a, so [b, c] always brackets the
        // root.
        if ((fb > 0 && fc > 0) || (fb < 0 && fc < 0)) {
            c = a;
            fc = fa;
            d = e = b - a;
        }
        // Swaps so that b holds the smaller residual and stays the best estimate.
        if (std::fabs(fc) < std::fabs(fb)) {
            a = b, b = c, c = a;
            fa = fb, fb = fc, fc = fa;
        }
        // Stops when the bracket's half-width falls within 2·k_eps relative to |b|, or when b is
        // an exact zero.
        double tol = 2 * k_eps * std::fabs(b);
        double xm = 0.5 * (c - b);
        if (std::fabs(xm) <= tol || fb == 0) return b;
        // Interpolation is tried when the step before last was large enough and the residual
        // shrank: a secant when a equals c, inverse quadratic otherwise. The step is kept only if
        // it stays well inside the bracket and shrinks faster than the step before last; otherwise
        // bisection is used.
        if (std::fabs(e) >= tol && std::fabs(fa) > std::fabs(fb)) {
            double s = fb / fa, pp, q;
            if (a == c) {
                pp = 2 * xm * s;
                q = 1 - s;
            } else {
                double qq = fa / fc, r = fb / fc;
                pp = s * (2 * xm * qq * (qq - r) - (b - a) * (r - 1));
                q = (qq - 1) * (r - 1) * (s - 1);
            }
            if (pp > 0) q = -q;
            else pp = -pp;
            if (2 * pp < std::min(3 * xm * q - std::fabs(tol * q), std::fabs(e * q))) {
                e = d;
                d = pp / q;
            } else {
                d = xm;
                e = d;
            }
        } else {
            d = xm;
            e = d;
        }
        a = b;
        fa = fb;
        // Each step moves by at least tol, so the iteration never stalls.
        b += std::fabs(d) > tol ? d : (xm > 0 ? tol : -tol);
        fb = ag_horner1(p, deg, b);
    }
    return b;
}

double ag_zeroin(double a, double b, const double* p, int deg)
{
    double fa = ag_horner1(p, deg, a), fb = ag_horner1(p, deg, b);
    // An end whose residual is below k_eps is returned at once, without a sign-change search.
    if (std::fabs(fa) < k_eps) return a;
    if (std::fabs(fb) < k_eps) return b;
    return ag_zeroin2(a, b, fa, fb, p, deg);
}

// Roots of the polynomial p (degree n) in the interval; false when it is degenerate.
bool polyZeroes(const double* in, int n, double a, bool a_closed, double b, bool b_closed, std::vector<double>& roots)
{
    // Finds roots by recursion on the derivative: its roots split the interval into monotone
    // pieces, each searched for a sign change with ag_zeroin. Coefficients are first divided by
    // the sum of their magnitudes, and tol grows with the interval's magnitude and the degree.
    // Leading coefficients below tol are dropped, lowering the degree. The buffers hold eight
    // coefficients.
    double p[8];
    double sum = 0;
    for (int i = 0; i <= n; ++i) sum += std::fabs(in[i]);
    double tol = (std::fabs(a) + std::fabs(b)) * (n + 1) * k_eps;
    // When all coefficients are that small, the polynomial counts as identically zero and is
    // reported as degenerate.
    if (sum <= tol) return false;
    for (int i = 0; i <= n; ++i) p[i] = in[i] / sum;
    while (n > 0 && std::fabs(p[n]) < tol) --n;
    // A nonzero constant has no roots.
    if (n == 0) return true;
    if (n == 1) {
        double r = -p[0] / p[1];
        // An open end requires the root to clear the bound by tol; a closed end allows it tol
        // outside and then clamps it into [a, b].
        bool lo_ok = a_closed ? r > a - tol : r > a + tol;
        bool hi_ok = b_closed ? r < b + tol : r < b - tol;
        if (lo_ok && hi_ok) {
            if (a_closed && r < a) r = a;
            if (b_closed && r > b) r = b;
            roots.push_back(r);
        }
        return true;
    }
    double deriv[8];
    for (int i = 0; i < n; ++i) deriv[i] = (i + 1) * p[i + 1];
    std::vector<double> turns;
    // Turning points are the derivative's roots in the open interval; a degenerate derivative
    // leaves the whole interval as one piece. b is appended as the last piece's end.
    if (!polyZeroes(deriv, n - 1, a, false, b, false, turns)) turns.clear();
    turns.push_back(b);
    double prev = a;
    double f_prev = ag_horner1(p, n, a);
    bool prev_is_root = false;
    // A root at a closed start is recorded, and the first piece then skips its sign test.
    if (std::fabs(f_prev) <= tol && a_closed) {
        roots.push_back(a);
        prev_is_root = true;
    }
    for (std::size_t i = 0; i < turns.size(); ++i) {
        double e = turns[i];
        double f_e = ag_horner1(p, n, e);
        bool e_is_root = false;
        if (!prev_is_root) {
            if (std::fabs(f_e) >= tol) {
                if ((f_prev < 0 && f_e > 0) || (f_prev > 0 && f_e < 0)) {
                    double r = ag_zeroin(prev, e, p, n);
                    // A root within tol of the previous one is merged with it at their midpoint.
                    if (!roots.empty() && std::fabs(r - roots.back()) <= tol) roots.back() = (roots.back() + r) / 2;
                    else roots.push_back(r);
                }
            } else if (i + 1 < turns.size() || b_closed) {
                // A piece end that lies on the axis is itself a root; the final end b counts only
                // when closed.
                roots.push_back(e);
                e_is_root = true;
            }
        }
        prev = e;
        f_prev = f_e;
        prev_is_root = e_is_root;
    }
    return true;
}

// Converts cubic Bézier control values to power-basis coefficients in the parameter. Controls 0,
// 1/3, 2/3, 1 give 0, 1, 0, 0, which is the identity.
void bezierToPower(float a, float b, float c, float d, float out[4])
{
    out[0] = a;
    out[1] = 3 * (b - a);
    out[2] = 3 * (a - 2 * b + c);
    out[3] = d - 3 * c + 3 * b - a;
}

// Below q1 = 4/3, clamps m just inside the two roots of m² + (q1 − 2)m + (q1 − 1)² = 0, where
// checkMonotonic's quantity d is zero. At 4/3 those roots meet at 1/3, so from there on both
// values are set just inside that corner.
void constrainInsideBounds(float& q1, float& m)
{
    if (q1 + k_eps >= 4.0f / 3) {
        q1 = 4.0f / 3 - k_eps;
        m = 1.0f / 3 - k_eps;
        return;
    }
    float b = q1 - 2, k = q1 - 1;
    float r = std::sqrt(b * b - 4 * k * k);
    float hi = (r - b) / 2, lo = (-b - r) / 2;
    if (m + k_eps > hi) m = hi - k_eps;
    else if (m < lo + k_eps) m = lo + k_eps;
}

void checkMonotonic(float& q1, float& q2)
{
    // Works with q1 and m = 1 − q2, the two inner control times measured from their own ends.
    // Negatives are clipped to zero; when either exceeds 1 and d is not below −k_eps, the pair is
    // pulled back by constrainInsideBounds.
    float m = 1 - q2;
    if (q1 < 0) q1 = 0;
    if (m < 0) m = 0;
    if (q1 > 1 || m > 1) {
        float d = q1 * (q1 + m - 2) + m * (m - 2) + 1;
        if (d + k_eps > 0) constrainInsideBounds(q1, m);
    }
    q2 = 1 - m;
}

void engineHermiteCreate(anim_curve& c, float x0, float x1, float x2, float x3, float y0, float y1, float y2, float y3)
{
    // A control leg at most 0.00001 long in time uses slope 5000 instead of dividing.
    float m1 = std::fabs(x1 - x0) > 0.00001f ? (y1 - y0) / (x1 - x0) : 5000.0f;
    float m2 = std::fabs(x3 - x2) > 0.00001f ? (y3 - y2) / (x3 - x2) : 5000.0f;
    // Builds a cubic in d = t − x0 with value y0 and slope m1 at x0, and value y3 and slope m2 at
    // x3. For x0 = 0, x3 = 1, y0 = 0, y3 = 1 and m1 = m2 = 1, fx is {0, 1, 0, 0}, the line y = t.
    float len = x3 - x0;
    float q = static_cast<float>(1.0 / (double(len) * len));
    float dy = y3 - y0;
    c.seg_start = x0;
    c.fx[0] = y0;
    c.fx[1] = m1;
    c.fx[2] = q * (3 * dy - 2 * len * m1 - len * m2);
    c.fx[3] = q * (len * m1 + len * m2 - 2 * dy) / len;
}

float engineHermiteEvaluate(const anim_curve& c, float t)
{
    float d = t - c.seg_start;
    return ((c.fx[3] * d + c.fx[2]) * d + c.fx[1]) * d + c.fx[0];
}

void engineBezierCreate(anim_curve& c, float x0, float x1, float x2, float x3, float y0, float y1, float y2, float y3)
{
    float range = x3 - x0;
    if (range == 0) return;
    // Both time and value become cubics in a parameter u on [0, 1], with the inner control times
    // normalised to the segment.
    float q1 = (x1 - x0) / range, q2 = (x2 - x0) / range;
    const float o1 = q1, o2 = q2;
    // Evenly spaced inner times make time linear in u, which lets evaluation skip the root search.
    c.linear = q1 == 1.0f / 3 && q2 == 2.0f / 3;
    if (q1 < 0) q1 = 0;
    if (q2 > 1) q2 = 1;
    if (q1 > 1 || q2 < -1) checkMonotonic(q1, q2);
    // When a control time was moved, its value is moved along the same leg in proportion; for
    // example, o1 = −0.2 clipped to q1 = 0 gives y1 = y0.
    if (q1 != o1 && o1 != 0) y1 = y0 + (y1 - y0) * q1 / o1;
    if (q2 != o2 && o2 != 1) y2 = y3 - (y3 - y2) * (1 - q2) / (1 - o2);
    c.seg_start = x0;
    c.seg_end = x3;
    bezierToPower(0, q1, q2, 1, c.fx);
    bezierToPower(y0, y1, y2, y3, c.fy);
}

float engineBezierEvaluate(const anim_curve& c, float t)
{
    // The segment's exact ends map straight to 0 and 1, avoiding rounding at the keys.
    float u = t == c.seg_start ? 0 : t == c.seg_end ? 1 : (t - c.seg_start) / (c.seg_end - c.seg_start);
    double s = u;
    if (!c.linear) {
        // Solves x(s) − u = 0 on [0, 1] for the parameter s; unless exactly one root is found, s
        // falls back to 0, which gives the segment's start value.
        double p[4] = {double(c.fx[0]) - u, c.fx[1], c.fx[2], c.fx[3]};
        std::vector<double> roots;
        bool ok = polyZeroes(p, 3, 0, true, 1, true, roots);
        s = ok && roots.size() == 1 ? roots[0] : 0;
    }
    double y[4] = {c.fy[0], c.fy[1], c.fy[2], c.fy[3]};
    return static_cast<float>(ag_horner1(y, 3, s));
}

void build_segment(anim_curve& c, int i)
{
    const anim_key& k = c.keys[i];
    const anim_key& n = c.keys[i + 1];
    // The segment is cached by its index, so further evaluations in it reuse the cubic. An out
    // tangent of zero makes a step holding key i's value; otherwise each inner control point lies
    // a third of its tangent away from its key.
    c.last_interval = i;
    c.step = k.out_x == 0 && k.out_y == 0;
    c.linear = false;
    if (c.step) return;
    float x0 = k.time, x1 = k.time + k.out_x / 3, x2 = n.time - n.in_x / 3, x3 = n.time;
    float y0 = k.value, y1 = k.value + k.out_y / 3, y2 = n.value - n.in_y / 3, y3 = n.value;
    if (c.weighted) engineBezierCreate(c, x0, x1, x2, x3, y0, y1, y2, y3);
    else engineHermiteCreate(c, x0, x1, x2, x3, y0, y1, y2, y3);
}

// The index of the key at exactly t (exact = true), or of the first key later than t.
int find(const anim_curve& c, float t, bool& exact)
{
    // For key times {0, 1, 2}, t = 1.5 returns 2 with exact false.
    int lo = 0, hi = static_cast<int>(c.keys.size()) - 1;
    while (lo <= hi) {
        int mid = (lo + hi) / 2;
        if (t == c.keys[mid].time) {
            exact = true;
            return mid;
        }
        if (t < c.keys[mid].time) hi = mid - 1;
        else lo = mid + 1;
    }
    exact = false;
    return lo;
}

float evaluate_inside(anim_curve& c, float t)
{
    // Callers pass t inside the key range, so a search result that is not exact is at least 1 and
    // names a valid segment.
    const int n = static_cast<int>(c.keys.size());
    int end = -1;  // the key ending the segment
    int li = c.last_index;
    if (li >= 0 && li < n) {
        // The cached key is tried first. A time just after it (or, from the last key, just before
        // it) resolves to a neighbouring key or segment without searching.
        if (li < n - 1 && t > c.keys[li].time) {
            if (t == c.keys[li + 1].time) {
                c.last_index = li + 1;
                return c.keys[li + 1].value;
            }
            if (t < c.keys[li + 1].time) end = li + 1;
        } else if (li >= 1 && t < c.keys[li].time) {
            if (t == c.keys[li - 1].time) {
                c.last_index = li - 1;
                return c.keys[li - 1].value;
            }
            if (t > c.keys[li - 1].time) end = li;
        }
    }
    if (end < 0) {
        bool exact = false;
        int i = find(c, t, exact);
        if (exact) {
            c.last_index = i;
            return c.keys[i].value;
        }
        end = i;
    }
    int start = end - 1;
    c.last_index = start;
    // The cubic is rebuilt only when the segment differs from the cached one.
    if (start != c.last_interval) build_segment(c, start);
    if (c.step) return c.keys[start].value;
    return c.weighted ? engineBezierEvaluate(c, t) : engineHermiteEvaluate(c, t);
}

float evaluateInfinities(anim_curve& c, float t, bool before)
{
    const anim_key& f = c.keys.front();
    const anim_key& z = c.keys.back();
    float range = z.time - f.time;
    // Keys spanning no time leave no range to repeat, so the first value is held.
    if (range == 0) return f.value;
    // base is the time past the last key, or the (negative) time before the first; it is split
    // into whole ranges and a remainder. For keys at 0 and 2 and t = 5: base 3, whole 1, remainder
    // 1, cycles 2 (even). Cycle and oscillate then both evaluate at time 1, and cycle-relative
    // adds twice the rise from first to last value.
    double base = t > z.time ? double(t) - z.time : double(t) - f.time;
    double whole = 0;
    double frac = std::modf(base / range, &whole);
    float remainder = static_cast<float>(std::fabs(frac) * range);
    double cycles = std::fabs(whole) + 1;
    bool odd = std::fmod(cycles, 2.0) != 0;
    int type = before ? c.pre_infinity : c.post_infinity;
    float v = 0;
    switch (type) {
    case ANIM_LINEAR:
        // Continues the end tangent's slope y/x; a tangent with no time part holds the end value.
        if (before) return f.in_x == 0 ? f.value : f.value - (f.time - t) * f.in_y / f.in_x;
        return z.out_x == 0 ? z.value : z.value + (t - z.time) * z.out_y / z.out_x;
    case ANIM_CYCLE:
    case ANIM_CYCLE_RELATIVE:
        v = evaluate_inside(c, before ? z.time - remainder : f.time + remainder);
        break;
    case ANIM_OSCILLATE:
        if (before) v = evaluate_inside(c, odd ? f.time + remainder : z.time - remainder);
        else v = evaluate_inside(c, odd ? z.time - remainder : f.time + remainder);
        break;
    // Constant and unknown types hold the end value.
    default: return before ? f.value : z.value;
    }
    if (type == ANIM_CYCLE_RELATIVE) {
        double rise = double(z.value - f.value) * cycles;
        v = static_cast<float>(before ? v - rise : v + rise);
    }
    return v;
}

} // namespace

int wordAsTangentType(const std::string& w)
{
    // Returns the name's position in this list; an unknown word counts as spline.
    static const char* const names[] = {"fixed", "linear", "flat", "step", "slow", "fast", "spline", "clamped"};
    for (int i = 0; i < 8; ++i)
        if (w == names[i]) return i;
    return ANIM_TAN_SPLINE;
}

int wordAsInfinityType(const std::string& w)
{
    // Returns the name's position in this list; an unknown word counts as constant.
    static const char* const names[] = {"constant", "linear", "cycle", "cycleRelative", "oscillate"};
    for (int i = 0; i < 5; ++i)
        if (w == names[i]) return i;
    return ANIM_CONSTANT;
}

anim_read_result engineAnimReadCurves(const char* data, std::size_t size, const std::string& file_name)
{
    // No read_error reaches the caller: on failure, channels is null and error holds "file:line:
    // message", while warnings gathered before the failure stay in the result.
    anim_read_result result;
    try {
        curve_parser(data, size, file_name, result).parse();
    } catch (const read_error& e) {
        result.channels.reset();
        result.error = e.message;
    }
    return result;
}

anim_read_result engineAnimReadCurveFile(const std::string& path)
{
    // Reads the whole file in binary mode; if the file cannot be read, the result carries only an
    // error and no channels.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    if (in) text << in.rdbuf();
    if (!in || in.bad()) {
        anim_read_result result;
        result.error = zv_asprintf("cannot read animation file %s", path.c_str());
        return result;
    }
    std::string s = text.str();
    return engineAnimReadCurves(s.data(), s.size(), path);
}

float engineAnimEvaluate(anim_curve* c, float t)
{
    // A null curve or one with no keys evaluates to 0. A NaN time gives the first key's value,
    // since every comparison below would be false.
    if (!c || c->keys.empty()) return 0;
    const anim_key& f = c->keys.front();
    if (std::isnan(t)) return f.value;
    const anim_key& z = c->keys.back();
    if (t < f.time) return c->pre_infinity == ANIM_CONSTANT ? f.value : evaluateInfinities(*c, t, true);
    if (t > z.time) return c->post_infinity == ANIM_CONSTANT ? z.value : evaluateInfinities(*c, t, false);
    // A static curve has flat tangents and one repeated value, so the first value serves for any
    // time inside the keys.
    if (c->is_static) return f.value;
    return evaluate_inside(*c, t);
}
