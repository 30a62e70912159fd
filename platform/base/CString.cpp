/*
 * Formatting, searching and editing for CString, all done on its one std::string. Positions and
 * lengths are int: Left, Right, Mid and Insert clamp them into range, while Find answers -1 and
 * Delete does nothing for a bad start. Direct writing goes through GetBuffer, and ReleaseBuffer
 * must follow to set the real length.
 */
#include "platform/base/CString.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <strings.h>

void CString::FormatV(const char* fmt, va_list ap) {
    va_list ap2;
    // The measuring pass uses up a va_list, so it runs on a copy and leaves ap for the writing
    // pass.
    va_copy(ap2, ap);
    const int n = std::vsnprintf(nullptr, 0, fmt, ap2);
    va_end(ap2);
    // A negative result means the text could not be formatted; the string becomes empty.
    if (n < 0) {
        m_s.clear();
        return;
    }
    // One extra byte takes the terminator and is cut off again: for "abc" n is 3, the buffer 4.
    std::string out(static_cast<size_t>(n) + 1, '\0');
    std::vsnprintf(out.data(), out.size(), fmt, ap);
    out.resize(static_cast<size_t>(n));
    // Replaced only at the end, so an argument may point into this string's own text.
    m_s = std::move(out);
}

void CString::Format(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    FormatV(fmt, ap);
    va_end(ap);
}

void CString::AppendFormat(const char* fmt, ...) {
    CString tail;
    va_list ap;
    va_start(ap, fmt);
    tail.FormatV(fmt, ap);
    va_end(ap);
    m_s += tail.m_s;
}

// Stops at the first NUL, unlike operator==, which compares the full length.
int CString::Compare(const char* s) const { return std::strcmp(m_s.c_str(), s ? s : ""); }

int CString::CompareNoCase(const char* s) const { return strcasecmp(m_s.c_str(), s ? s : ""); }

CString CString::Left(int n) const {
    n = std::clamp(n, 0, GetLength());
    return CString(m_s.substr(0, static_cast<size_t>(n)));
}

CString CString::Right(int n) const {
    n = std::clamp(n, 0, GetLength());
    return CString(m_s.substr(m_s.size() - static_cast<size_t>(n)));
}

// A negative count means the rest. Mid(4, 5) of "abcdef" has 2 characters available and gives
// "ef".
CString CString::Mid(int first, int count) const {
    first = std::clamp(first, 0, GetLength());
    const int avail = GetLength() - first;
    if (count < 0 || count > avail) count = avail;
    return CString(m_s.substr(static_cast<size_t>(first), static_cast<size_t>(count)));
}

int CString::Find(char c, int start) const {
    if (start < 0 || start > GetLength()) return -1;
    const auto p = m_s.find(c, static_cast<size_t>(start));
    return p == std::string::npos ? -1 : static_cast<int>(p);
}

int CString::Find(const char* s, int start) const {
    // A start equal to the length is valid; there only an empty s is found.
    if (!s || start < 0 || start > GetLength()) return -1;
    const auto p = m_s.find(s, static_cast<size_t>(start));
    return p == std::string::npos ? -1 : static_cast<int>(p);
}

int CString::ReverseFind(char c) const {
    const auto p = m_s.rfind(c);
    return p == std::string::npos ? -1 : static_cast<int>(p);
}

CString& CString::MakeUpper() {
    // The cast matters: toupper is undefined for negative char values other than EOF.
    for (char& c : m_s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return *this;
}

CString& CString::MakeLower() {
    for (char& c : m_s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return *this;
}

CString& CString::TrimLeft() {
    size_t i = 0;
    while (i < m_s.size() && std::isspace(static_cast<unsigned char>(m_s[i]))) ++i;
    m_s.erase(0, i);
    return *this;
}

CString& CString::TrimRight() {
    while (!m_s.empty() && std::isspace(static_cast<unsigned char>(m_s.back()))) m_s.pop_back();
    return *this;
}

int CString::Replace(const char* from, const char* to) {
    // An empty pattern would match at every position and never end the loop.
    if (!from || !*from) return 0;
    const std::string f(from), t(to ? to : "");
    int count = 0;
    size_t pos = 0;
    while ((pos = m_s.find(f, pos)) != std::string::npos) {
        m_s.replace(pos, f.size(), t);
        // Steps over the inserted text, so it is not searched again: replacing "a" by "aa" in
        // "aba" gives "aabaa" and returns 2.
        pos += t.size();
        ++count;
    }
    return count;
}

int CString::Remove(char c) {
    const auto before = m_s.size();
    m_s.erase(std::remove(m_s.begin(), m_s.end(), c), m_s.end());
    return static_cast<int>(before - m_s.size());
}

void CString::Insert(int index, const char* s) {
    if (!s) return;
    index = std::clamp(index, 0, GetLength());
    m_s.insert(static_cast<size_t>(index), s);
}

void CString::Delete(int index, int count) {
    // A count past the end is fine, as erase stops there: Delete(1, 9) on "abc" leaves "a".
    if (index < 0 || index >= GetLength() || count <= 0) return;
    m_s.erase(static_cast<size_t>(index), static_cast<size_t>(count));
}

char* CString::GetBuffer(int minLength) {
    // Only ever grows the string, padding with NULs, which lets ReleaseBuffer find the end of
    // shorter text.
    if (minLength > GetLength()) m_s.resize(static_cast<size_t>(minLength), '\0');
    return m_s.data();
}

void CString::ReleaseBuffer(int newLength) {
    if (newLength < 0) newLength = static_cast<int>(std::strlen(m_s.c_str()));
    // Cannot lengthen the string: a newLength beyond the current length is cut to it.
    m_s.resize(static_cast<size_t>(std::min(newLength, GetLength())));
}
