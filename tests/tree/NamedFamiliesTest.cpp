// Recorder families and the Multi screen's split modes are named, never spelled as numbers: code says
// MF_P6000 and SPLIT_16 (records/ModelFamily.h, protocol/LiveSplit.h), or asks the family's traits.
//
// The scan reads every .cpp, .c and .h of the tree with its comments and string literals blanked, and
// reports four forms:
// - a comparison of a family with an integer literal: an operand whose last name ends in "family"
//   (family, m_nModelFamily, s.family, GetSourceFamily()) against 0-10 with == or !=, or against 1-11
//   with <, <=, > or >=. A sign test (family < 0) is not a family;
// - a `case` literal directly in a switch on a family;
// - a constant named after a family of the table (kP6000, kFamilyN2150) defined as a number;
// - a family passed bare: a call whose argument is a literal 0-10 where every declaration of that
//   function in the tree names the parameter at that place a family (family, nFamily, familyNumber)
//   or gives it the type ModelFamily. A name whose declarations disagree is left alone, so that a
//   parameter is a family by what the code declares, not by a list kept here.
// Split modes the same way: an operand or parameter named "splitMode" (m_nSplitMode, splitMode) or of
// the type SplitMode, against the literals 0-14. The Single screen's split modes count another set of
// layouts (0-8): names holding "Single" or "Group" are its and are left alone.
// Left out: the family table itself, the split-mode enumeration, and tests/, whose fixtures are written
// from the record tables and name a family by the number the wire carries.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "records/ModelFamily.h"
#include "support/TestSupport.h"
#include "tree/TreeFiles.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kExempt[] = {"records/ModelFamily.h", "records/ModelFamily.cpp",
                                   "protocol/LiveSplit.h"};
constexpr const char* kUnscanned[] = {"tests/"};

enum class Kind { Family, Split };

// The tree's source files less the unscanned folders and the exempt files.
std::vector<std::string> SourceFiles(const fs::path& root) {
    std::vector<std::string> out;
    for (const std::string& rel : treetest::SourceFiles(root)) {
        const auto starts = [&](const char* p) { return rel.starts_with(p); };
        const auto same = [&](const char* p) { return rel == p; };
        if (std::any_of(std::begin(kUnscanned), std::end(kUnscanned), starts) ||
            std::any_of(std::begin(kExempt), std::end(kExempt), same))
            continue;
        out.push_back(rel);
    }
    return out;
}

// The text with comments, string and character literals turned to spaces; line breaks stay, so that
// offsets still give line numbers.
std::string Blank(const std::string& s) {
    std::string out = s;
    const std::size_t n = s.size();
    const auto wipe = [&](std::size_t from, std::size_t to) {
        for (std::size_t k = from; k < to && k < n; ++k)
            if (out[k] != '\n') out[k] = ' ';
    };
    for (std::size_t i = 0; i < n;) {
        if (s.compare(i, 2, "//") == 0) {
            const std::size_t e = s.find('\n', i);
            wipe(i, e == std::string::npos ? n : e);
            i = e == std::string::npos ? n : e;
        } else if (s.compare(i, 2, "/*") == 0) {
            const std::size_t e = s.find("*/", i + 2);
            const std::size_t end = e == std::string::npos ? n : e + 2;
            wipe(i, end);
            i = end;
        } else if (s[i] == 'R' && i + 1 < n && s[i + 1] == '"' &&
                   (i == 0 || !std::isalnum(static_cast<unsigned char>(s[i - 1])))) {
            const std::size_t open = s.find('(', i + 2);
            if (open == std::string::npos) break;
            const std::string close = ")" + s.substr(i + 2, open - i - 2) + "\"";
            const std::size_t e = s.find(close, open);
            const std::size_t end = e == std::string::npos ? n : e + close.size();
            wipe(i + 1, end);
            i = end;
        } else if (s[i] == '"' ||
                   (s[i] == '\'' && (i == 0 || !std::isalnum(static_cast<unsigned char>(s[i - 1]))))) {
            // A quote after a digit is a digit separator (1'000), not a character literal.
            const char q = s[i];
            std::size_t k = i + 1;
            while (k < n && s[k] != q && s[k] != '\n') k += s[k] == '\\' ? 2 : 1;
            wipe(i + 1, k);
            i = k + 1;
        } else {
            ++i;
        }
    }
    return out;
}

bool IsIdent(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// Whether a name is a family or a split mode by how it is spelt.
bool NamesFamily(const std::string& name) {
    static const std::regex family(R"(^(\w*[a-z_])?[Ff]amily(Number)?$|^fam$)");
    // A font's pitch-and-family byte is no recorder's.
    std::string lower = name;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    return std::regex_match(name, family) && lower.find("pitchandfamily") == std::string::npos;
}
bool NamesSplitMode(const std::string& name) {
    static const std::regex split(R"(^(\w*[a-z_])?[Ss]plitMode$)");
    return std::regex_match(name, split) && name.find("Single") == std::string::npos &&
           name.find("Group") == std::string::npos;
}
bool Names(Kind k, const std::string& name) {
    return k == Kind::Family ? NamesFamily(name) : NamesSplitMode(name);
}

// The highest literal each kind may be compared with or passed as.
int Highest(Kind k) {
    return k == Kind::Family ? kModelFamilyCount : 14;
}

// A bare decimal literal (3, 3u) and its value.
bool Literal(std::string_view t, int* value) {
    while (!t.empty() && std::isspace(static_cast<unsigned char>(t.front()))) t.remove_prefix(1);
    while (!t.empty() && std::isspace(static_cast<unsigned char>(t.back()))) t.remove_suffix(1);
    while (!t.empty() && (t.back() == 'u' || t.back() == 'U' || t.back() == 'l' || t.back() == 'L'))
        t.remove_suffix(1);
    if (t.empty() || t.size() > 4 ||
        !std::all_of(t.begin(), t.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
        return false;
    *value = std::stoi(std::string(t));
    return true;
}

// The arguments of the call whose '(' is at `open`, split at its own commas; false when unclosed.
bool Arguments(const std::string& code, std::size_t open, std::vector<std::string>* args,
               std::size_t* close) {
    int depth = 0;
    std::string cur;
    for (std::size_t i = open; i < code.size(); ++i) {
        const char c = code[i];
        if (c == '(' || c == '[' || c == '{') {
            if (depth++ > 0) cur += c;
        } else if (c == ')' || c == ']' || c == '}') {
            if (--depth == 0) {
                args->push_back(cur);
                *close = i;
                return true;
            }
            cur += c;
        } else if (c == ',' && depth == 1) {
            args->push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    return false;
}

// A parameter declaration's name and type ("const ModelFamily& f = MF_K7000" -> "f", "const ModelFamily&");
// false for what reads as an argument rather than a declaration.
bool Parameter(const std::string& text, std::string* name, std::string* type) {
    static const std::regex param(
        R"(^\s*((?:(?:const|volatile|unsigned|signed|struct|enum)\s+)*[A-Za-z_][\w:]*(?:<[\w:,\s*&]*>)?(?:\s*[*&]+\s*|\s+)(?:const\s*)?)([A-Za-z_]\w*)\s*(?:\[[^\]]*\]\s*)?(?:=.*)?$)");
    std::smatch m;
    if (!std::regex_match(text, m, param)) return false;
    static const std::set<std::string> notTypes = {"return", "case",  "else", "delete",
                                                   "new",    "throw", "goto"};
    const std::string first = m[1].str().substr(0, m[1].str().find_first_of(" \t*&<"));
    if (notTypes.count(first)) return false;
    *type = m[1];
    *name = m[2];
    return true;
}

// Reports by line number.
using Found = std::vector<std::pair<int, std::string>>;

struct FileText {
    std::string path, code;
    std::vector<std::size_t> lineStarts;
    int LineOf(std::size_t at) const {
        return static_cast<int>(std::upper_bound(lineStarts.begin(), lineStarts.end(), at) -
                                lineStarts.begin());
    }
};

// What each declaration calls the parameter at each place of each function name: 1 a family, 2 a split
// mode, 3 something else.
void CollectDeclarations(const FileText& f,
                         std::map<std::pair<std::string, std::size_t>, std::set<int>>* seen) {
    static const std::regex call(R"(\b([A-Za-z_]\w*)\s*\()");
    static const std::regex splitType(R"(\bSplitMode\b)");
    for (auto it = std::sregex_iterator(f.code.begin(), f.code.end(), call); it != std::sregex_iterator();
         ++it) {
        const std::size_t open = static_cast<std::size_t>(it->position(0) + it->length(0) - 1);
        std::vector<std::string> args;
        std::size_t close = 0;
        if (!Arguments(f.code, open, &args, &close)) continue;
        std::vector<std::pair<std::string, std::string>> params;
        for (const std::string& a : args) {
            std::string name, type;
            if (!Parameter(a, &name, &type)) {
                params.clear();
                break;
            }
            params.emplace_back(name, type);
        }
        for (std::size_t i = 0; i < params.size(); ++i) {
            const auto& [name, type] = params[i];
            int mark = 0;  // 1 family, 2 split mode, 3 neither
            if (NamesFamily(name) || type.find("ModelFamily") != std::string::npos)
                mark = 1;
            else if (NamesSplitMode(name) || std::regex_search(type, splitType))
                mark = 2;
            else
                mark = 3;
            (*seen)[{(*it)[1].str(), i}].insert(mark);
        }
    }
}

// The operand's last name ending at `end` (exclusive): "s.family" -> "family", "GetFamily()" -> "GetFamily".
std::string NameBefore(const std::string& code, std::size_t end) {
    std::size_t e = end;
    while (e > 0 && std::isspace(static_cast<unsigned char>(code[e - 1]))) --e;
    if (e >= 2 && code[e - 1] == ')' && code[e - 2] == '(') {
        e -= 2;
        while (e > 0 && std::isspace(static_cast<unsigned char>(code[e - 1]))) --e;
    }
    std::size_t b = e;
    while (b > 0 && IsIdent(code[b - 1])) --b;
    return code.substr(b, e - b);
}

// The operand's last name starting at `at`: "family", "s.family", "s->family", "GetFamily()" .
std::string NameAfter(const std::string& code, std::size_t at) {
    std::size_t b = at;
    while (b < code.size() && std::isspace(static_cast<unsigned char>(code[b]))) ++b;
    std::string last;
    for (;;) {
        std::size_t e = b;
        while (e < code.size() && IsIdent(code[e])) ++e;
        if (e == b) return {};
        last = code.substr(b, e - b);
        if (code.compare(e, 1, ".") == 0) {
            b = e + 1;
        } else if (code.compare(e, 2, "->") == 0 || code.compare(e, 2, "::") == 0) {
            b = e + 2;
        } else {
            if (code.compare(e, 2, "()") == 0) e += 2;
            // A name followed by more of an expression (a call with arguments, an index) is not the operand.
            std::size_t k = e;
            while (k < code.size() && std::isspace(static_cast<unsigned char>(code[k]))) ++k;
            if (k < code.size() && (code[k] == '(' || code[k] == '[')) return {};
            return last;
        }
    }
}

bool Compared(Kind k, const std::string& op, int value) {
    if (op == "==" || op == "!=") return value >= 0 && value <= Highest(k);
    return value >= 1 && value <= Highest(k) + 1;
}

void Report(const FileText& f, std::size_t at, Found* out) {
    const int line = f.LineOf(at);
    const std::size_t b = f.lineStarts[static_cast<std::size_t>(line - 1)];
    std::size_t e = f.code.find('\n', b);
    if (e == std::string::npos) e = f.code.size();
    std::string text = f.code.substr(b, e - b);
    text.erase(0, text.find_first_not_of(" \t"));
    text.erase(text.find_last_not_of(" \t\r") + 1);
    out->emplace_back(line, f.path + ":" + std::to_string(line) + ": " + text);
}

void FindComparisons(const FileText& f, Found* out) {
    static const std::regex cmp(R"((==|!=|<=|>=|<|>))");
    const std::string& c = f.code;
    for (auto it = std::sregex_iterator(c.begin(), c.end(), cmp); it != std::sregex_iterator(); ++it) {
        const std::size_t at = static_cast<std::size_t>(it->position(0));
        const std::string op = (*it)[1];
        // Skip shifts, arrows and the halves of a longer operator.
        const char before = at > 0 ? c[at - 1] : ' ',
                   after = at + op.size() < c.size() ? c[at + op.size()] : ' ';
        if (before == '<' || before == '>' || before == '-' || before == '=' || before == '!' ||
            after == '<' || after == '>' || (op.size() == 1 && after == '='))
            continue;
        const std::size_t rhs = at + op.size();
        // name OP literal
        {
            std::size_t e = rhs;
            while (e < c.size() && std::isspace(static_cast<unsigned char>(c[e]))) ++e;
            std::size_t d = e;
            while (d < c.size() && IsIdent(c[d])) ++d;
            int v = 0;
            const std::string name = NameBefore(c, at);
            if (Literal(std::string_view(c).substr(e, d - e), &v))
                for (Kind k : {Kind::Family, Kind::Split})
                    if (!name.empty() && Names(k, name) && Compared(k, op, v)) Report(f, at, out);
        }
        // literal OP name
        {
            std::size_t b = at;
            while (b > 0 && std::isspace(static_cast<unsigned char>(c[b - 1]))) --b;
            std::size_t d = b;
            while (d > 0 && IsIdent(c[d - 1])) --d;
            int v = 0;
            if (d < b && (d == 0 || !IsIdent(c[d - 1])) &&
                Literal(std::string_view(c).substr(d, b - d), &v)) {
                const std::string name = NameAfter(c, rhs);
                const std::string mirrored = op == "<"    ? ">"
                                             : op == ">"  ? "<"
                                             : op == "<=" ? ">="
                                             : op == ">=" ? "<="
                                                          : op;
                for (Kind k : {Kind::Family, Kind::Split})
                    if (!name.empty() && Names(k, name) && Compared(k, mirrored, v)) Report(f, at, out);
            }
        }
    }
}

void FindSwitchCases(const FileText& f, Found* out) {
    static const std::regex sw(R"(\bswitch\s*\()");
    static const std::regex label(R"(^case\s+(\d+)[uUlL]*\s*:)");
    const std::string& c = f.code;
    for (auto it = std::sregex_iterator(c.begin(), c.end(), sw); it != std::sregex_iterator(); ++it) {
        const std::size_t open = static_cast<std::size_t>(it->position(0) + it->length(0) - 1);
        std::vector<std::string> args;
        std::size_t close = 0;
        if (!Arguments(c, open, &args, &close) || args.size() != 1) continue;
        const std::string name = NameAfter(args[0], 0);
        Kind kind;
        if (!name.empty() && NamesFamily(name))
            kind = Kind::Family;
        else if (!name.empty() && NamesSplitMode(name))
            kind = Kind::Split;
        else
            continue;
        const std::size_t body = c.find('{', close);
        if (body == std::string::npos) continue;
        int depth = 0;
        for (std::size_t i = body; i < c.size(); ++i) {
            if (c[i] == '{') ++depth;
            if (c[i] == '}' && --depth == 0) break;
            if (depth != 1 || c.compare(i, 4, "case") != 0 || (i > 0 && IsIdent(c[i - 1]))) continue;
            std::smatch m;
            const std::string rest = c.substr(i, 40);
            int v = 0;
            if (std::regex_search(rest, m, label) && Literal(m[1].str(), &v) && v <= Highest(kind))
                Report(f, i, out);
        }
    }
}

void FindFamilyConstants(const FileText& f, Found* out) {
    static const std::regex constant = [] {
        std::string names;
        for (const FamilyTraits& t : AllFamilyTraits())
            names += (names.empty() ? "" : "|") + std::string(t.name);
        return std::regex(R"(\bk(?:Family)?(?:)" + names + R"()\s*=\s*\d)");
    }();
    const std::string& c = f.code;
    for (auto it = std::sregex_iterator(c.begin(), c.end(), constant); it != std::sregex_iterator(); ++it)
        Report(f, static_cast<std::size_t>(it->position(0)), out);
}

void FindBareArguments(const FileText& f, const std::map<std::pair<std::string, std::size_t>, Kind>& places,
                       Found* out) {
    static const std::regex call(R"(\b([A-Za-z_]\w*)\s*\()");
    const std::string& c = f.code;
    for (auto it = std::sregex_iterator(c.begin(), c.end(), call); it != std::sregex_iterator(); ++it) {
        const std::string fn = (*it)[1];
        const std::size_t open = static_cast<std::size_t>(it->position(0) + it->length(0) - 1);
        if (places.lower_bound({fn, 0}) == places.end() || places.lower_bound({fn, 0})->first.first != fn)
            continue;
        std::vector<std::string> args;
        std::size_t close = 0;
        if (!Arguments(c, open, &args, &close)) continue;
        for (std::size_t i = 0; i < args.size(); ++i) {
            const auto p = places.find({fn, i});
            int v = 0;
            if (p != places.end() && Literal(args[i], &v) && v <= Highest(p->second)) {
                Report(f, static_cast<std::size_t>(it->position(0)), out);
                break;
            }
        }
    }
}

// "file:line: code" for every bare family number and split mode below root.
std::vector<std::string> FindBareNumbers(const fs::path& root) {
    std::vector<FileText> files;
    for (const std::string& path : SourceFiles(root)) {
        std::ifstream in(root / path);
        std::stringstream ss;
        ss << in.rdbuf();
        FileText f{path, Blank(ss.str()), {0}};
        for (std::size_t i = 0; i < f.code.size(); ++i)
            if (f.code[i] == '\n') f.lineStarts.push_back(i + 1);
        files.push_back(std::move(f));
    }
    std::map<std::pair<std::string, std::size_t>, std::set<int>> seen;
    for (const FileText& f : files) CollectDeclarations(f, &seen);
    std::map<std::pair<std::string, std::size_t>, Kind> places;
    for (const auto& [place, marks] : seen)
        if (marks.size() == 1 && *marks.begin() != 3)
            places[place] = *marks.begin() == 1 ? Kind::Family : Kind::Split;

    std::vector<std::string> out;
    for (const FileText& f : files) {
        Found found;
        FindComparisons(f, &found);
        FindSwitchCases(f, &found);
        FindFamilyConstants(f, &found);
        FindBareArguments(f, places, &found);
        std::sort(found.begin(), found.end());
        found.erase(std::unique(found.begin(), found.end()), found.end());
        for (const auto& [line, text] : found) out.push_back(text);
    }
    return out;
}

using treetest::Write;

}  // namespace

TEST(NamedFamilies, PlantedBareNumbersAreCaught) {
    ztest::TempDir dir;
    const fs::path& r = dir.path();
    // Each marked line must be reported, and no other.
    Write(r / "app/Planted.cpp",
          "bool A(int family) { return family == 5; }  // caught\n"
          "bool B(const Conn& c) { return 2 != c.m_nModelFamily || c.Family() >= 3; }  // caught\n"
          "bool C(const Conn& c) { return c->family < 0 || c.family == MF_S7000; }\n"
          "int D(int family) {\n"
          "    switch (family) {\n"
          "        case MF_K7000: return 1;\n"
          "        case 9:  // caught\n"
          "            switch (channels) { case 4: return 2; }\n"
          "            return 3;\n"
          "    }\n"
          "    return 0;\n"
          "}\n"
          "constexpr int kP6000 = 3, kFamilyN2150 = 6;  // caught\n"
          "constexpr int kP7000HeaderBytes = 20, kChannels = 16;\n"
          "// family == 4 in a comment, and \"family == 4\" in a text, are words\n"
          "bool E(int splitMode) { return splitMode == 14 || m_nSplitMode != 0; }  // caught\n"
          "bool F(int mode) { return mode == 14 || m_nGroupSplitMode == 2 || m_nSingleSplitMode == 3; }\n"
          "void G() {\n"
          "    D(3);  // caught\n"
          "    ScreenText(2);\n"
          "    Pick(MF_M7000, 16);\n"
          "    Pick(family, kRowSplitMode[j]);\n"
          "}\n"
          "void H() { Pick(ch, SPLIT_4); Pick(4, 2); }  // caught\n"
          "bool I(int familyCount) { return familyCount == 3 || channelNum > 4; }\n"
          "void J(CFont& f, const LOGFONT& lf) { f.MakeFont(12, 2); Use(lf.lfPitchAndFamily == 2); }\n");
    Write(r / "app/Planted.h",
          "void Pick(ModelFamily family, int splitMode);\n"
          "void Pick(int nFamily, int splitMode = SPLIT_16);\n"
          "void ScreenText(int mode);\n"
          "void ScreenText(int family, bool);\n"
          "void MakeFont(int height, BYTE pitchAndFamily);\n");
    // The table and the tests may name families by their numbers.
    Write(r / "records/ModelFamily.cpp", "bool K(int family) { return family == 3; }\n");
    Write(r / "tests/app/PlantedTest.cpp", "bool L(int family) { return family == 3; }\n");

    const std::vector<std::string> want = {
        "app/Planted.cpp:1: bool A(int family) { return family == 5; }",
        "app/Planted.cpp:2: bool B(const Conn& c) { return 2 != c.m_nModelFamily || c.Family() >= 3; }",
        "app/Planted.cpp:7: case 9:",
        "app/Planted.cpp:13: constexpr int kP6000 = 3, kFamilyN2150 = 6;",
        "app/Planted.cpp:16: bool E(int splitMode) { return splitMode == 14 || m_nSplitMode != 0; }",
        "app/Planted.cpp:19: D(3);",
        "app/Planted.cpp:24: void H() { Pick(ch, SPLIT_4); Pick(4, 2); }",
    };
    EXPECT_EQ(FindBareNumbers(r), want);
}

// The real tree.
TEST(NamedFamilies, TheTreeNamesFamiliesAndSplitModes) {
    const std::vector<std::string> found = FindBareNumbers(ztest::SourceDir());
    for (const std::string& v : found) std::printf("bare number: %s\n", v.c_str());
    EXPECT_TRUE(found.empty()) << found.size() << " family numbers or split modes are spelt as numbers";
}
