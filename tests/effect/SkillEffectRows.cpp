/*
 * Turns the written rows for NPC attacks into lists of RowOp, then works out what such a list
 * should start in a given world. ReadRows collects table lines and hands the third column to
 * ParseRowText, which cuts it into phrases that RowReader turns into ops in order. Delays, lifes
 * and front distances stay as text; they are evaluated once while parsing, to reject bad spelling,
 * and again in Expect with the call's real m and i. Expect walks the ops in sequence, so gates
 * affect what follows them and the results keep the row's order. Text that the reader does not
 * recognise ends in a RowError instead of being skipped.
 */
#include "SkillEffectRows.h"

#include "player/PcManager.h"
#include "world/Map.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <fstream>

namespace skfxtest {

namespace {

// The cast to unsigned char matters because isspace is undefined for negative char values. Text of
// nothing but blanks leaves a equal to b and gives an empty string.
std::string Trim(const std::string& s) {
    size_t a = 0, b = s.size();
    while (a < b && std::isspace(static_cast<unsigned char>(s[a])))
        ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1])))
        --b;
    return s.substr(a, b - a);
}

// On a match the prefix is dropped and the rest is trimmed; on a mismatch s stays as it was, so
// callers can try one prefix after another. A prefix ending in a blank, like "on ", does not match
// trimmed text that stops after the word.
bool Eat(std::string& s, const std::string& prefix) {
    if (s.compare(0, prefix.size(), prefix) != 0)
        return false;
    s = Trim(s.substr(prefix.size()));
    return true;
}

// Being marked noreturn lets functions such as TakeParen and Atom end in a call to it without a
// return value.
[[noreturn]] void Fail(const std::string& what, const std::string& where) {
    throw RowError(what + ": \"" + where + "\"");
}

// Splits at separators outside parentheses.
std::vector<std::string> SplitTop(const std::string& s, const std::string& seps) {
    std::vector<std::string> parts;
    int depth = 0;
    std::string cur;
    for (char c : s) {
        if (c == '(')
            ++depth;
        else if (c == ')')
            --depth;
        // Depth is updated before this test, so the comma in "F(4, 0)" is at depth 1 and stays in
        // the part, while a comma after the closing parenthesis splits.
        if (depth == 0 && seps.find(c) != std::string::npos) {
            parts.push_back(Trim(cur));
            cur.clear();
        } else {
            cur += c;
        }
    }
    // The last part is added even when empty, so "a," gives "a" and "". An empty phrase is later
    // refused by RowReader::Phrase.
    parts.push_back(Trim(cur));
    return parts;
}

// The text up to the matching ')' of an opening one already eaten; s keeps the rest.
std::string TakeParen(std::string& s) {
    // Depth starts at 1 because the caller's Eat has already removed the opening parenthesis. With
    // s as "(1 + m) * 2, 3) on T" the inner pair goes to 2 and back to 1, and the result is "(1 +
    // m) * 2, 3" with "on T" left in s.
    int depth = 1;
    for (size_t k = 0; k < s.size(); ++k) {
        if (s[k] == '(')
            ++depth;
        else if (s[k] == ')' && --depth == 0) {
            std::string inner = s.substr(0, k);
            s = Trim(s.substr(k + 1));
            return inner;
        }
    }
    Fail("no closing parenthesis", s);
}

int ParseInt(const std::string& text) {
    const std::string t = Trim(text);
    char* end = nullptr;
    const long v = std::strtol(t.c_str(), &end, 10);
    // The empty check is needed as strtol would leave end on the terminator there, which looks
    // like success. "1.5" and "7x" are refused because end stops before the last character.
    if (t.empty() || end == nullptr || *end != '\0')
        Fail("not a whole number", text);
    return static_cast<int>(v);
}

// Whole numbers and ranges "a .. b".
std::vector<int> ParseList(const std::string& text) {
    std::vector<int> out;
    for (const std::string& part : SplitTop(text, ",")) {
        const size_t dots = part.find("..");
        if (dots == std::string::npos) {
            out.push_back(ParseInt(part));
            continue;
        }
        // Both ends belong to the range: "3 .. 5" gives 3, 4, 5, and "4 .. 4" gives just 4. A
        // descending range is an error, not an empty list.
        const int from = ParseInt(part.substr(0, dots)), to = ParseInt(part.substr(dots + 2));
        if (to < from)
            Fail("empty range", part);
        for (int v = from; v <= to; ++v)
            out.push_back(v);
    }
    return out;
}

// Recursive descent over one expression: Sum calls Product, Product calls Unary, Unary calls Atom,
// and Atom returns to Sum for parentheses, which gives * its precedence over + and -. All of them
// advance the shared pos. The text is held by reference and must outlive the reader.
struct ExprReader {
    const std::string& s;
    double m, i;
    size_t pos = 0;

    void Skip() {
        while (pos < s.size() && std::isspace(static_cast<unsigned char>(s[pos])))
            ++pos;
    }
    double Sum() {
        double v = Product();
        // Folding into v from the left makes "1 - 0.5 - 0.2" come out as 0.3. The operator is
        // taken before Product runs, since Product moves pos on.
        for (Skip(); pos < s.size() && (s[pos] == '+' || s[pos] == '-'); Skip()) {
            const char op = s[pos++];
            const double r = Product();
            v = op == '+' ? v + r : v - r;
        }
        return v;
    }
    double Product() {
        double v = Unary();
        for (Skip(); pos < s.size() && s[pos] == '*'; Skip()) {
            ++pos;
            v *= Unary();
        }
        return v;
    }
    // Calling itself after a sign allows a signed factor such as "2 * -i". In "-0.4187 * i -
    // 0.785" with i = 2 the first sign belongs to the number, giving -0.8374 - 0.785 = -1.6224.
    double Unary() {
        Skip();
        if (pos < s.size() && (s[pos] == '-' || s[pos] == '+')) {
            const bool neg = s[pos++] == '-';
            const double v = Unary();
            return neg ? -v : v;
        }
        return Atom();
    }
    double Atom() {
        Skip();
        if (pos >= s.size())
            Fail("expression ends early", s);
        const char c = s[pos];
        if (c == '(') {
            ++pos;
            const double v = Sum();
            Skip();
            if (pos >= s.size() || s[pos] != ')')
                Fail("unclosed parenthesis", s);
            ++pos;
            return v;
        }
        // Digits and dots are copied out before strtod sees them, so it cannot read an exponent or
        // a hexadecimal form. In "2e3" the value is 2, and the leftover "e3" is refused by
        // EvalRowExpr.
        if (std::isdigit(static_cast<unsigned char>(c)) || c == '.') {
            size_t end = pos;
            while (end < s.size() && (std::isdigit(static_cast<unsigned char>(s[end])) || s[end] == '.'))
                ++end;
            const double v = std::strtod(s.substr(pos, end - pos).c_str(), nullptr);
            pos = end;
            return v;
        }
        // A character that is neither a letter nor part of a number leaves word empty, which falls
        // through to the Fail below. The whole run of letters is compared, so "mi" is not read as
        // m times i.
        size_t end = pos;
        while (end < s.size() && std::isalpha(static_cast<unsigned char>(s[end])))
            ++end;
        const std::string word = s.substr(pos, end - pos);
        pos = end;
        if (word == "m")
            return m;
        // M is m on a scale a thousand times finer: with m = 1.5, "M * 0.0002 + 0.1" is 1500 *
        // 0.0002 + 0.1 = 0.4.
        if (word == "M")
            return m * 1000.0;
        if (word == "i")
            return i;
        Fail("unknown word " + word, s);
    }
};

bool MentionsMotion(const std::string& expr) {
    // The expressions' only letters are m, M and i.
    return expr.find('m') != std::string::npos || expr.find('M') != std::string::npos;
}

// Fixed points must match the full text, blanks included, as in "bone + (0, 0, 40)". F(dist,
// angle) keeps its two arguments as text because they may depend on m or i.
RowPoint ParsePoint(const std::string& text) {
    std::string s = Trim(text);
    RowPoint p;
    if (s == "Tmid")
        p.kind = RowPoint::Tmid;
    else if (s == "Nmid")
        p.kind = RowPoint::Nmid;
    else if (s == "Ft")
        p.kind = RowPoint::Ft;
    else if (s == "Fn")
        p.kind = RowPoint::Fn;
    else if (s == "bone")
        p.kind = RowPoint::Bone;
    else if (s == "bone + (0, 0, 40)")
        p.kind = RowPoint::BoneMoved;
    else if (Eat(s, "F(")) {
        const std::vector<std::string> args = SplitTop(TakeParen(s), ",");
        if (args.size() != 2 || !s.empty())
            Fail("F takes two values", text);
        p.kind = RowPoint::Front;
        p.dist = args[0];
        p.angle = args[1];
        // The values are thrown away; the calls make a misspelt expression fail while the row is
        // read. Point evaluates both again with the real m and i.
        EvalRowExpr(p.dist, 1.0);
        EvalRowExpr(p.angle, 1.0);
    } else {
        Fail("unknown point", text);
    }
    return p;
}

// The end of an expression or point: the next modifier word or the end.
size_t NextModifier(const std::string& s) {
    // The earliest of the three words wins. For "m * 0.5 at Tmid on T" the result is the position
    // of " at ", so the delay ends there. The blanks on both sides keep the search from matching
    // inside a longer word.
    size_t best = s.size();
    for (const char* word : {" on ", " after ", " at "}) {
        const size_t at = s.find(word);
        if (at != std::string::npos && at < best)
            best = at;
    }
    return best;
}

// "on N", "after EXPR", "at POINT" in any order.
void ParseModifiers(std::string s, RowOp& op) {
    // Each round eats one modifier and its value; the trim at the top removes the blank that
    // NextModifier leaves in front of the next one.
    while (!(s = Trim(s)).empty()) {
        if (Eat(s, "on ")) {
            // The letter must stand alone: "on T after 0" passes, while "on Tmid" fails on its
            // second character.
            if (s.empty() || (s[0] != 'N' && s[0] != 'T') || (s.size() > 1 && s[1] != ' '))
                Fail("on takes N or T", s);
            if (op.on != 0)
                Fail("bound twice", s);
            op.on = s[0];
            s = s.substr(1);
        } else if (Eat(s, "after ")) {
            const size_t end = NextModifier(s);
            op.delay = Trim(s.substr(0, end));
            EvalRowExpr(op.delay, 1.0);
            s = s.substr(end);
        } else if (Eat(s, "at ")) {
            const size_t end = NextModifier(s);
            op.at = ParsePoint(s.substr(0, end));
            op.atSet = true;
            s = s.substr(end);
        } else {
            Fail("unknown words", s);
        }
    }
}

// Builds the op list phrase by phrase. The loop fields hold a "for i" heading that is waiting for
// the step it applies to; Push hands it to that step and clears it.
struct RowReader {
    std::vector<RowOp> ops;
    bool loop = false;
    int loopFrom = 0, loopTo = 0;

    // Returns a reference into ops for phrases that continue the previous step. It goes stale once
    // ops grows, so the "after" phrase copies the op before pushing.
    RowOp& Last(const std::string& where) {
        if (ops.empty() || (ops.back().type != RowOp::Effect && ops.back().type != RowOp::Particle))
            Fail("nothing to continue", where);
        return ops.back();
    }

    void Push(RowOp op) {
        if (loop) {
            op.loop = true;
            op.loopFrom = loopFrom;
            op.loopTo = loopTo;
            loop = false;
        }
        ops.push_back(std::move(op));
    }

    // The prefixes "then", "with bone K:" and "for i = a..b:" may precede a step in the same
    // phrase, in that order, so each strips itself and falls through. Continuations such as "all",
    // "after" and "life" change or repeat earlier ops and return; the rest builds a new op for
    // Push.
    void Phrase(std::string s) {
        const std::string whole = s;
        if (Eat(s, "then")) {
            RowOp end;
            end.type = RowOp::EndGate;
            ops.push_back(end);
            if (s.empty())
                return;
        }
        if (Eat(s, "with bone ")) {
            const size_t colon = s.find(':');
            if (colon == std::string::npos)
                Fail("with bone K:", whole);
            RowOp gate;
            // Gates bypass Push, so they do not use up a waiting loop.
            gate.type = RowOp::Gate;
            gate.a = ParseInt(s.substr(0, colon));
            ops.push_back(gate);
            s = Trim(s.substr(colon + 1));
            if (s.empty())
                return;
        }
        if (Eat(s, "for i = ")) {
            const size_t colon = s.find(':');
            const size_t dots = s.find("..");
            // The dots must come before the colon, otherwise the ".." found would belong to the
            // step and not to the heading.
            if (colon == std::string::npos || dots == std::string::npos || dots > colon)
                Fail("for i = a..b:", whole);
            loop = true;
            loopFrom = ParseInt(s.substr(0, dots));
            loopTo = ParseInt(s.substr(dots + 2, colon - dots - 2));
            s = Trim(s.substr(colon + 1));
        }
        if (Eat(s, "all ")) {
            RowOp mods;
            ParseModifiers(s, mods);
            // Fills gaps in the effects read so far and leaves values they already have. In
            // "E(1/2/3), E(4/5/6) on N, all on T after 0.5" the first effect gets T, the second
            // keeps N, and both get the delay 0.5. Effects in later phrases are not touched.
            for (RowOp& op : ops) {
                if (op.type != RowOp::Effect)
                    continue;
                if (op.on == 0)
                    op.on = mods.on;
                if (op.delay.empty())
                    op.delay = mods.delay;
                if (!op.atSet && mods.atSet) {
                    op.at = mods.at;
                    op.atSet = true;
                }
            }
            return;
        }
        if (Eat(s, "after ")) {
            // Repeats the previous step with another delay, keeping its binding, point, life and
            // loop range. For a particle system the life must come first: in "P(4) at Tmid after
            // 0, after 1, life 2" the first copy has no life, and ParseRowText refuses the row.
            RowOp again = Last(whole);
            again.delay = s;
            EvalRowExpr(again.delay, 1.0);
            ops.push_back(again);
            return;
        }
        if (Eat(s, "life ")) {
            RowOp& last = Last(whole);
            if (last.type != RowOp::Particle || !last.life.empty())
                Fail("life belongs to a particle system", whole);
            last.life = s;
            EvalRowExpr(last.life, 1.0);
            return;
        }
        RowOp op;
        if (Eat(s, "E(")) {
            const std::string inner = TakeParen(s);
            // If the first slash is missing, s1 + 1 wraps to 0 and the second search finds nothing
            // either, so a single check covers both cases. "78/33/m - 1" gives a = 78, b = 33 and
            // the life "m - 1".
            const size_t s1 = inner.find('/'), s2 = inner.find('/', s1 + 1);
            if (s1 == std::string::npos || s2 == std::string::npos)
                Fail("E(set/kind/life)", whole);
            op.type = RowOp::Effect;
            op.a = ParseInt(inner.substr(0, s1));
            op.b = ParseInt(inner.substr(s1 + 1, s2 - s1 - 1));
            op.life = Trim(inner.substr(s2 + 1));
            EvalRowExpr(op.life, 1.0);
            ParseModifiers(s, op);
        } else if (Eat(s, "P(")) {
            op.type = RowOp::Particle;
            op.a = ParseInt(TakeParen(s));
            ParseModifiers(s, op);
            if (op.on != 0)
                Fail("a particle system at a point is not bound", whole);
        } else if (Eat(s, "ring(")) {
            std::string inner = TakeParen(s);
            const std::vector<std::string> args = SplitTop(inner, ",");
            std::string first = args.size() == 2 ? args[0] : "";
            // The delay sits inside the parentheses behind the word "after"; the point follows
            // outside them, as in "ring(after 0, 1) at Tmid".
            if (args.size() != 2 || !Eat(first, "after "))
                Fail("ring(after d, life)", whole);
            op.type = RowOp::Ring;
            op.delay = first;
            op.life = args[1];
            EvalRowExpr(op.delay, 1.0);
            EvalRowExpr(op.life, 1.0);
            ParseModifiers(s, op);
            if (op.on != 0)
                Fail("a ring is not bound", whole);
        } else if (Eat(s, "shake(")) {
            const std::vector<std::string> args = SplitTop(TakeParen(s), ",");
            if (args.size() != 2 || !s.empty())
                Fail("shake(d, D)", whole);
            op.type = RowOp::Shake;
            op.delay = args[0];
            op.life = args[1];
            EvalRowExpr(op.delay, 1.0);
            EvalRowExpr(op.life, 1.0);
        } else if (Eat(s, "checkerboard(")) {
            const std::vector<std::string> args = SplitTop(TakeParen(s), ",");
            if (args.size() != 2)
                Fail("checkerboard(set, d)", whole);
            op.type = RowOp::Board;
            op.a = ParseInt(args[0]);
            op.delay = args[1];
            EvalRowExpr(op.delay, 1.0);
            // The words behind the parenthesis choose the centre. This also decides what the row
            // depends on: the NPC's cell makes RowUsesNpc true, while the target's cell needs a
            // known target in Expect.
            if (s == "around the NPC's cell")
                op.aroundTarget = false;
            else if (s == "around the target's cell")
                op.aroundTarget = true;
            else
                Fail("around whose cell", whole);
        } else if (Eat(s, "strike triple (")) {
            // These semicolons lie inside parentheses, so ParseRowText has not split on them. Two
            // parts give the side and three delays; four parts add separate hit delays and the two
            // set numbers.
            const std::vector<std::string> parts = SplitTop(TakeParen(s), ";");
            if (!s.empty() || (parts.size() != 2 && parts.size() != 4))
                Fail("strike triple (s; d1, d2, d3)", whole);
            op.type = RowOp::Strikes;
            if (parts[0] == "+1")
                op.side = 1.0;
            else if (parts[0] == "-1")
                op.side = -1.0;
            else
                Fail("the side is +1 or -1", whole);
            const std::vector<std::string> d = SplitTop(parts[1], ",");
            if (d.size() != 3)
                Fail("three delays", whole);
            // In the short form the hits share the strike delays and the sets keep their defaults
            // from RowOp. The long form overwrites hitDelay and both sets below.
            for (int k = 0; k < 3; ++k)
                op.strikeDelay[k] = op.hitDelay[k] = d[static_cast<size_t>(k)];
            if (parts.size() == 4) {
                const std::vector<std::string> e = SplitTop(parts[2], ",");
                std::string sets = parts[3];
                const std::vector<std::string> pair = SplitTop(sets, ",");
                std::string firstSet = pair.size() == 2 ? pair[0] : "";
                if (e.size() != 3 || pair.size() != 2 || !Eat(firstSet, "sets "))
                    Fail("strike triple (s; d1, d2, d3; e1, e2, e3; sets a, b)", whole);
                for (int k = 0; k < 3; ++k)
                    op.hitDelay[k] = e[static_cast<size_t>(k)];
                op.strikeSet = ParseInt(firstSet);
                op.hitSet = ParseInt(pair[1]);
            }
            for (int k = 0; k < 3; ++k) {
                EvalRowExpr(op.strikeDelay[k], 1.0);
                EvalRowExpr(op.hitDelay[k], 1.0);
            }
        } else if (s == "line of 30") {
            op.type = RowOp::Line;
        } else {
            Fail("unknown words", whole);
        }
        Push(std::move(op));
    }
};

std::vector<std::string> Columns(const std::string& line) {
    std::vector<std::string> cols;
    // Starts behind the leading bar, which ReadRows has checked. Text after the last bar is
    // dropped, so a row without its closing bar has one column too few and is refused.
    size_t start = 1;
    for (size_t bar = line.find('|', start); bar != std::string::npos; bar = line.find('|', start)) {
        cols.push_back(Trim(line.substr(start, bar - start)));
        start = bar + 1;
    }
    return cols;
}

plat::Vec3 Front(const RowWorld& w, double d, double a) {
    plat::Vec3 p;
    g_Pc.GetNpcPointInFront(p, w.npcUnique, w.npcKind, static_cast<float>(d), static_cast<float>(a));
    return p;
}

plat::Vec3 Point(const RowPoint& p, const RowWorld& w, double i) {
    // Computed before the switch because both Tmid and Ft use it; Ft takes its height from the
    // target's middle and its x and z from the point in front of the NPC.
    const plat::Vec3 tmid = g_Pc.GetActorPointAtHeight(-1, w.target, 0.5f);
    switch (p.kind) {
    case RowPoint::Zero:
        break;
    case RowPoint::Tmid:
        return tmid;
    case RowPoint::Nmid:
        return g_Pc.GetActorPointAtHeight(w.npcKind, w.npcUnique, 0.5f);
    case RowPoint::Front:
        return Front(w, EvalRowExpr(p.dist, w.m, i), EvalRowExpr(p.angle, w.m, i));
    case RowPoint::Ft: {
        const plat::Vec3 f = Front(w, 4.0, 0.0);
        return {f.x, tmid.y, f.z};
    }
    case RowPoint::Fn: {
        const plat::Vec3 f = Front(w, 4.0, 0.0);
        return {f.x, g_Map.GetNpcWorldPosition(w.npcKind, w.npcUnique).y, f.z};
    }
    case RowPoint::Bone:
    // A bone position depends on the gate in force, which is not known here. Expect replaces the
    // zero returned for these two kinds.
    case RowPoint::BoneMoved:
        break;
    }
    return {0.0f, 0.0f, 0.0f};
}

} // namespace

double EvalRowExpr(const std::string& text, double m, double i) {
    ExprReader r{text, m, i};
    const double v = r.Sum();
    r.Skip();
    // Sum stops at the first thing it cannot continue with, so leftovers such as the "m" in "2 m"
    // must be caught here.
    if (r.pos != text.size())
        Fail("unknown words in an expression", text);
    return v;
}

std::vector<RowOp> ParseRowText(const std::string& text) {
    RowReader reader;
    for (const std::string& phrase : SplitTop(text, ",;"))
        reader.Phrase(phrase);
    if (reader.loop)
        Fail("a loop without a step", text);
    // Completeness is checked after the last phrase, since a trailing "all" may supply a binding
    // or delay and a "life" phrase comes after its particle system.
    for (const RowOp& op : reader.ops) {
        if (op.type == RowOp::Effect && (op.on == 0 || op.delay.empty()))
            Fail("an effect without its binding or delay", text);
        if (op.type == RowOp::Particle && (op.delay.empty() || op.life.empty() || !op.atSet))
            Fail("a particle system without its point, delay or life", text);
    }
    return reader.ops;
}

RowBranches ReadRows(const std::string& path) {
    std::ifstream in(path);
    if (!in)
        throw RowError("cannot read " + path);
    // Rows are collected first and parsed after the whole file is read, so that a "normalised:"
    // line can still replace the text of the row above it.
    struct Entry {
        std::vector<int> kinds, attacks;
        std::string text;
    };
    std::vector<Entry> entries;
    std::vector<int> kinds;
    bool header = true;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        std::string rest = line;
        if (Eat(rest, "normalised:")) {
            if (entries.empty())
                Fail("nothing to normalise", line);
            // The replaced text is not parsed, so the row's own column may hold wording that the
            // reader does not know.
            entries.back().text = rest;
            continue;
        }
        if (line[0] != '|')
            Fail("not a row", line);
        const std::vector<std::string> cols = Columns(line);
        if (cols.size() != 3)
            Fail("three columns", line);
        if (header) {
            // The column names and the rule under them.
            if (cols[0] == "NPC kinds" || cols[0].find("---") != std::string::npos)
                continue;
            // From the first data row on, a column heading or rule is no longer skipped and fails
            // as a list of numbers.
            header = false;
        }
        // An empty first column carries on the kinds of the row above.
        if (!cols[0].empty())
            kinds = ParseList(cols[0]);
        if (kinds.empty())
            Fail("a row without NPC kinds", line);
        entries.push_back({kinds, ParseList(cols[1]), cols[2]});
    }
    RowBranches branches;
    for (const Entry& e : entries) {
        std::vector<RowOp> ops;
        try {
            ops = ParseRowText(e.text);
        } catch (const RowError& err) {
            throw RowError(std::string(err.what()) + " in row \"" + e.text + "\"");
        }
        // A row stands for every combination of its two lists: two kinds and three attacks make
        // six entries with equal ops. emplace refuses an existing key, which turns an overlap
        // between rows into an error instead of letting one row win.
        for (int kind : e.kinds)
            for (int attack : e.attacks)
                if (!branches.emplace(std::make_pair(kind, attack), ops).second)
                    throw RowError("kind " + std::to_string(kind) + " attack " + std::to_string(attack) +
                                   " listed twice");
    }
    return branches;
}

// One op that needs the NPC is enough to make the whole row depend on it; Expect then wants
// nothing at all while the NPC is absent. Strike delays need no motion check, as a Strikes op
// counts by its type.
bool RowUsesNpc(const std::vector<RowOp>& ops) {
    for (const RowOp& op : ops) {
        if (MentionsMotion(op.delay) || MentionsMotion(op.life))
            return true;
        if (op.atSet && op.at.kind != RowPoint::Zero && op.at.kind != RowPoint::Tmid)
            return true;
        if (op.type == RowOp::Gate || op.type == RowOp::Strikes || op.type == RowOp::Line ||
            (op.type == RowOp::Board && !op.aroundTarget))
            return true;
    }
    return false;
}

Wanted Expect(const std::vector<RowOp>& ops, const RowWorld& w) {
    Wanted out;
    if (!w.npcPresent && RowUsesNpc(ops))
        return out;
    // Binds an effect either to the NPC, by its unique id and kind, or to the target with index
    // -1.
    auto effect = [&](int set, int kind, double life, double delay, bool onNpc, const plat::Vec3& pos,
                      double yaw = 0.0) {
        out.effects.push_back(
            {set, kind, life, delay, onNpc ? w.npcUnique : w.target, onNpc ? w.npcKind : -1, pos, yaw});
    };
    const plat::Vec3 zero{0.0f, 0.0f, 0.0f};
    bool skipping = false;
    int bone = -1;
    for (const RowOp& op : ops) {
        // Handled before the skip test; otherwise a closed gate would swallow its own end and
        // everything after it.
        if (op.type == RowOp::EndGate) {
            skipping = false;
            continue;
        }
        if (skipping)
            continue;
        switch (op.type) {
        case RowOp::Gate:
            if (!w.bone[op.a])
                skipping = true;
            bone = op.a;
            break;
        case RowOp::Effect:
        case RowOp::Particle: {
            // Without a loop the range is 0 to 0, so the step runs once with i = 0. Both ends
            // count: 0..14 starts fifteen. The same i goes into point, delay and life.
            const int from = op.loop ? op.loopFrom : 0, to = op.loop ? op.loopTo : 0;
            for (int i = from; i <= to; ++i) {
                plat::Vec3 p = Point(op.at, w, i);
                if (op.at.kind == RowPoint::Bone || op.at.kind == RowPoint::BoneMoved) {
                    if (bone < 0)
                        throw RowError("a bone point outside a bone gate");
                    p = w.bonePos[bone];
                    if (op.at.kind == RowPoint::BoneMoved)
                        p.z += 40.0f;
                }
                const double delay = EvalRowExpr(op.delay, w.m, i), life = EvalRowExpr(op.life, w.m, i);
                if (op.type == RowOp::Particle)
                    out.particles.push_back({op.a, p, delay, life});
                else
                    effect(op.a, op.b, life, delay, op.on == 'N', p);
            }
            break;
        }
        case RowOp::Ring: {
            const plat::Vec3 p = Point(op.at, w, 0);
            const double life = EvalRowExpr(op.life, w.m), delay = EvalRowExpr(op.delay, w.m);
            // Sixteen kinds in two sets make 32 effects, with the sets alternating. Set 78 lives
            // two thirds as long: a ring life of 3 gives 2 and 3. They are pushed directly because
            // they carry unique id 0 and not the target's.
            for (int kind = 33; kind <= 48; ++kind) {
                out.effects.push_back({78, kind, life * 2.0 / 3.0, delay, 0, -1, p, 0.0});
                out.effects.push_back({79, kind, life, delay, 0, -1, p, 0.0});
            }
            break;
        }
        case RowOp::Shake:
            // The duration is rounded to a whole number, while the delay keeps its fraction.
            out.shakes.push_back(
                {EvalRowExpr(op.delay, w.m), static_cast<int>(std::lround(EvalRowExpr(op.life, w.m)))});
            break;
        case RowOp::Board: {
            // Ends the whole row, not just this step; what was collected before it stays.
            if (op.aroundTarget && !w.targetKnown)
                return out;
            const int c = op.aroundTarget ? w.targetCell : w.npcCell;
            // Undoes cell = z * width + x. With a width of 64, cell 1612 is x = 12, z = 25.
            const int cx = c % w.mapWidth, cz = c / w.mapWidth;
            for (int z = cz - 5; z <= cz + 5; ++z)
                for (int x = cx - 5; x <= cx + 5; ++x) {
                    // Of the 11 x 11 square, cells off the map or with an even x + z are left out.
                    // Around (12, 25), whose own sum is odd, 61 of 121 remain; around (20, 30) it
                    // is 60.
                    if (x < 0 || z < 0 || x >= w.mapWidth || z >= w.mapWidth || (x + z) % 2 == 0)
                        continue;
                    // Cells are 8 units wide, so adding 4 gives the middle: x = 12 becomes 100.
                    // The height lies 1 above the ground of that same cell.
                    const plat::Vec3 p{x * 8.0f + 4.0f, g_Map.m_HeightGrid[z][x].height + 1.0f,
                                       z * 8.0f + 4.0f};
                    effect(op.a, 98, 2.0, EvalRowExpr(op.delay, w.m), false, p);
                }
            break;
        }
        case RowOp::Strikes: {
            const plat::Vec3 f = Front(w, 4.0, 0.0);
            const float y = g_Pc.GetActorPointAtHeight(-1, w.target, 0.5f).y;
            const float he[3][2] = {{40.0f, 50.0f}, {30.0f, 40.0f}, {50.0f, 30.0f}};
            for (int k = 0; k < 3; ++k) {
                // Each row of he is a height above the target's middle and a distance along z,
                // whose sign comes from the side. For k = 0 and side -1 the strike is 40 up and 50
                // towards lower z.
                const plat::Vec3 p{f.x, y + he[k][0], f.z + static_cast<float>(op.side) * he[k][1]};
                effect(op.strikeSet, 1, 0.4, EvalRowExpr(op.strikeDelay[k], w.m), false, p);
                effect(op.hitSet, 0, 0.4, EvalRowExpr(op.hitDelay[k], w.m), false, zero);
            }
            break;
        }
        case RowOp::Line: {
            if (!w.targetKnown)
                return out;
            const plat::Vec3 s = Front(w, 4.0, 0.0);
            const plat::Vec3 e = g_Pc.GetActorPointAtHeight(-1, w.target, 0.0f);
            const double dx = e.x - s.x, dy = e.y - s.y, dz = e.z - s.z;
            // One step per full 12 units, at most 64: a distance of 100 gives 8. Below 12 units n
            // is 0, the loop does not run, and its divisions by n are not reached.
            const int n = std::min(64, static_cast<int>(std::sqrt(dx * dx + dy * dy + dz * dz) / 12.0));
            for (int i = 0; i < n; ++i) {
                const double t = static_cast<double>(i) / n;
                const plat::Vec3 p{static_cast<float>(s.x + dx * t), static_cast<float>(s.y + dy * t),
                                   static_cast<float>(s.z + dz * t)};
                // The steps start evenly spread over a quarter of a second: with n = 8, step 4
                // comes at 0.125. Since t stays below 1, the end point gets its own effect after
                // the loop.
                effect(30, 1, 0.4, 0.25 / n * i, false, p, w.npcFacing);
            }
            effect(30, 1, 0.4, 0.25, false, e, w.npcFacing);
            effect(26, 0, 0.4, 0.25, false, zero, w.npcFacing);
            break;
        }
        case RowOp::EndGate:
            break;
        }
    }
    return out;
}

} // namespace skfxtest
