/*
 * Keeps one string table behind a mutex: ResSetStringTable swaps in a whole map, ResLoadString
 * copies one text out, and bitmap lookups give a null image.
 */
#include "platform/resources/ResourceStrings.h"

#include <mutex>

namespace {
std::mutex g_lock;
std::map<UINT, CString>& Table() {
    static std::map<UINT, CString> t;
    return t;
}
}  // namespace

CString ResLoadString(UINT id) {
    std::lock_guard<std::mutex> g(g_lock);
    const auto it = Table().find(id);
    return it == Table().end() ? CString() : it->second;
}

QImage ResLoadBitmap(UINT) { return QImage(); }

void ResSetStringTable(std::map<UINT, CString> table) {
    std::lock_guard<std::mutex> g(g_lock);
    Table() = std::move(table);
}
