// CString: the system's 8-bit text string.
#pragma once

#include <cstdarg>
#include <string>
#include <string_view>

// The text may contain NULs, since the length is kept apart from the characters. A null pointer
// counts as empty text when constructing, assigning, joining or comparing.
class CString {
public:
    CString() = default;
    CString(const char* s) : m_s(s ? s : "") {}
    // Copies n characters without stopping at a NUL, so s must hold at least n.
    CString(const char* s, int n) : m_s(s ? std::string(s, static_cast<size_t>(n < 0 ? 0 : n)) : std::string()) {}
    CString(std::string s) : m_s(std::move(s)) {}
    CString(std::string_view s) : m_s(s) {}
    // A negative repeat gives an empty string.
    CString(char c, int repeat = 1) : m_s(static_cast<size_t>(repeat < 0 ? 0 : repeat), c) {}

    int GetLength() const { return static_cast<int>(m_s.size()); }
    bool IsEmpty() const { return m_s.empty(); }
    void Empty() { m_s.clear(); }
    // An index outside the text throws std::out_of_range; a negative one turns into a huge size_t
    // and throws too. The index equal to the length also throws, so the terminator cannot be read
    // this way.
    char GetAt(int i) const { return m_s.at(static_cast<size_t>(i)); }
    void SetAt(int i, char c) { m_s.at(static_cast<size_t>(i)) = c; }
    char operator[](int i) const { return GetAt(i); }
    // The pointer is good only until the string changes or is destroyed. This conversion is not
    // applied to the variadic arguments of Format, so pass c_str() there.
    operator const char*() const { return m_s.c_str(); }
    const char* c_str() const { return m_s.c_str(); }
    const std::string& str() const { return m_s; }
    std::string& str() { return m_s; }

    // The numbers count the hidden this as argument 1, so fmt is 2 and the checked arguments start
    // at 3.
    void Format(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    void FormatV(const char* fmt, va_list ap);
    void AppendFormat(const char* fmt, ...) __attribute__((format(printf, 2, 3)));

    CString& operator=(const char* s) { m_s = s ? s : ""; return *this; }
    CString& operator+=(const CString& o) { m_s += o.m_s; return *this; }
    CString& operator+=(const char* s) { if (s) m_s += s; return *this; }
    CString& operator+=(char c) { m_s += c; return *this; }
    friend CString operator+(const CString& a, const CString& b) { return CString(a.m_s + b.m_s); }
    friend CString operator+(const CString& a, const char* b) { return CString(a.m_s + (b ? b : "")); }
    friend CString operator+(const char* a, const CString& b) { return CString((a ? a : "") + b.m_s); }
    friend CString operator+(const CString& a, char c) { return CString(a.m_s + c); }
    friend bool operator==(const CString& a, const CString& b) { return a.m_s == b.m_s; }
    // Compares the whole text with b up to its terminator, so a string with a NUL inside never
    // equals a C string.
    friend bool operator==(const CString& a, const char* b) { return a.m_s == (b ? b : ""); }
    friend bool operator!=(const CString& a, const CString& b) { return !(a == b); }
    friend bool operator!=(const CString& a, const char* b) { return !(a == b); }
    // Orders by unsigned byte value, not by locale or ignoring case, so "Z" sorts before "a".
    friend bool operator<(const CString& a, const CString& b) { return a.m_s < b.m_s; }

    int Compare(const char* s) const;
    int CompareNoCase(const char* s) const;
    CString Left(int n) const;
    CString Right(int n) const;
    CString Mid(int first, int count = -1) const;
    int Find(char c, int start = 0) const;
    int Find(const char* s, int start = 0) const;
    int ReverseFind(char c) const;
    CString& MakeUpper();
    CString& MakeLower();
    CString& TrimLeft();
    CString& TrimRight();
    CString& Trim() { return TrimLeft().TrimRight(); }
    int Replace(const char* from, const char* to);
    int Remove(char c);
    void Insert(int index, const char* s);
    void Delete(int index, int count = 1);

    // Direct writing into the buffer, as GetBuffer/ReleaseBuffer.
    char* GetBuffer(int minLength);
    // The default of -1 cuts the text at its first NUL; give the length explicitly when the
    // written data contains NULs.
    void ReleaseBuffer(int newLength = -1);

private:
    std::string m_s;
};
