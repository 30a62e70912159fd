#include "platform/resources/ResourceModule.h"

#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <vector>

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QString>

#include "platform/base/DebugTrace.h"
#include "platform/resources/ResourceStrings.h"

// The build embeds the program's module as the Qt resource "zres_program"; naming its initialiser here
// also keeps the resource object in any program that links the static library.
static void InitProgramResources() {
    Q_INIT_RESOURCE(zres_program);
}

struct ResModule {
    std::string name;
    QString root;  // ":/zres/<name>"
    void* library = nullptr;

    std::mutex lock;
    std::map<UINT, QImage> bitmaps;  // null images remember unknown ids
    QString tableLocale;             // the locale the loaded table was chosen for
    CString tableName;               // the table file used ("en", "fr" ...)
    std::map<UINT, CString> strings;
    bool stringsLoaded = false;
    bool stringsReplaced = false;  // ResSetStringTable: locale changes keep the replacement

    ResModule() = default;
    ResModule(const ResModule&) = delete;
    ResModule& operator=(const ResModule&) = delete;
    // The last reference closes the library, so a lookup running on another thread finishes first.
    ~ResModule() {
        if (library) dlclose(library);
    }
};

namespace {

std::mutex g_lock;  // guards the module list and the current module
std::vector<std::shared_ptr<ResModule>>& Modules() {
    static std::vector<std::shared_ptr<ResModule>> modules;
    return modules;
}
std::shared_ptr<ResModule> g_current;

std::shared_ptr<ResModule>& ProgramModule() {
    static std::shared_ptr<ResModule> program = [] {
        InitProgramResources();
        auto m = std::make_shared<ResModule>();
        m->name = "program";
        m->root = QStringLiteral(":/zres/program");
        return m;
    }();
    return program;
}

// Resolves a handle under g_lock: the program module, a loaded module, the current one for NULL, else null.
std::shared_ptr<ResModule> Resolve(HRESMODULE h) {
    if (!h) return g_current ? g_current : ProgramModule();
    if (h == ProgramModule().get()) return ProgramModule();
    for (const auto& m : Modules())
        if (m.get() == h) return m;
    return nullptr;
}

std::shared_ptr<ResModule> Find(HRESMODULE h) {
    ProgramModule();
    std::lock_guard<std::mutex> g(g_lock);
    return Resolve(h);
}

// Text escapes of the table files: \t, \n and \\.
QString Unescape(const QString& s) {
    if (!s.contains(QLatin1Char('\\'))) return s;
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c == QLatin1Char('\\') && i + 1 < s.size()) {
            const QChar n = s[++i];
            if (n == QLatin1Char('t'))
                out += QLatin1Char('\t');
            else if (n == QLatin1Char('n'))
                out += QLatin1Char('\n');
            else
                out += n;
        } else {
            out += c;
        }
    }
    return out;
}

bool ParseTable(const QString& path, std::map<UINT, CString>* out) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return false;
    const QString text = QString::fromUtf8(f.readAll());
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
        const qsizetype tab = line.indexOf(QLatin1Char('\t'));
        if (tab <= 0) continue;
        bool ok = false;
        const uint id = line.left(tab).toUInt(&ok);
        if (!ok) continue;
        QString value = line.mid(tab + 1);
        if (value.endsWith(QLatin1Char('\r'))) value.chop(1);
        (*out)[id] = CString(Unescape(value).toUtf8().toStdString());
    }
    return true;
}

// The table names to try for a locale name such as "de_AT": "de_AT", "de", then "en".
std::vector<QString> TableCandidates(const QString& locale) {
    std::vector<QString> names;
    if (!locale.isEmpty() && locale != QLatin1String("C")) {
        names.push_back(locale);
        const qsizetype sep = locale.indexOf(QLatin1Char('_'));
        if (sep > 0) names.push_back(locale.left(sep));
    }
    names.push_back(QStringLiteral("en"));
    return names;
}

// Loads (or reloads after a locale change) the module's strings: the table of the locale, with the English
// table behind it for ids the translation lacks; m.lock held.
void EnsureStrings(ResModule& m) {
    const QString locale = QLocale().name();
    if (m.stringsReplaced || (m.stringsLoaded && m.tableLocale == locale)) return;
    m.strings.clear();
    m.tableName = CString();
    const QString dir = m.root + QStringLiteral("/strings/");
    if (ParseTable(dir + QStringLiteral("en.tsv"), &m.strings)) m.tableName = CString("en");
    for (const QString& name : TableCandidates(locale)) {
        if (name == QLatin1String("en")) break;
        std::map<UINT, CString> table;
        if (ParseTable(dir + name + QStringLiteral(".tsv"), &table)) {
            for (auto& [id, text] : table) m.strings[id] = std::move(text);
            m.tableName = CString(name.toStdString());
            break;
        }
    }
    m.tableLocale = locale;
    m.stringsLoaded = true;
}

std::filesystem::path ExecutableDir() {
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path() : exe.parent_path();
}

// "X.dll" and "X" become "libX.so"; names already of the form "libX.so" stay.
std::string LibraryFileName(const std::string& name) {
    std::string base = name;
    if (base.size() > 4) {
        std::string ext = base.substr(base.size() - 4);
        for (auto& c : ext) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
        if (ext == ".dll") base.resize(base.size() - 4);
    }
    if (base.size() > 3 && base.compare(base.size() - 3, 3, ".so") == 0) return base;
    return "lib" + base + ".so";
}

}  // namespace

HRESMODULE ResProgramModule() {
    return ProgramModule().get();
}

HRESMODULE ResLoadModule(const char* name) {
    if (!name || !*name) return nullptr;
    const std::string given(name);
    // Only a plain file name: a path or a relative part would let the caller's text choose the folder.
    if (given.find('/') != std::string::npos || given == "." || given == "..") return nullptr;
    const std::string file = LibraryFileName(given);

    void* lib = nullptr;
    std::string found;
    const auto dir = ExecutableDir();
    if (!dir.empty()) {
        const auto beside = dir / file;
        std::error_code ec;
        if (std::filesystem::is_regular_file(beside, ec)) {
            lib = dlopen(beside.c_str(), RTLD_NOW | RTLD_LOCAL);
            if (lib) found = beside.string();
        }
    }
    if (!lib) {
        lib = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (lib) found = file;
    }
    if (!lib) {
        DebugTrace("ResLoadModule...%s not found\n", file.c_str());
        return nullptr;
    }
    auto root = reinterpret_cast<ZResModuleRootFn>(dlsym(lib, Z_RES_MODULE_ROOT_SYMBOL));
    const QString rootPath = root && root() ? QString::fromUtf8(root()) : QString();
    if (!rootPath.startsWith(QLatin1String(":/")) || !QFileInfo(rootPath).isDir() ||
        rootPath == ProgramModule()->root) {
        DebugTrace("ResLoadModule...%s is not a resource module\n", file.c_str());
        dlclose(lib);
        return nullptr;
    }
    auto m = std::make_shared<ResModule>();
    m->name = std::filesystem::path(found).filename().string();
    m->root = rootPath;
    m->library = lib;
    std::lock_guard<std::mutex> g(g_lock);
    Modules().push_back(m);
    return m.get();
}

HRESMODULE ResEmptyModule() {
    static HRESMODULE empty = [] {
        auto m = std::make_shared<ResModule>();
        m->name = "none";
        // A resource path that no module embeds, so no lookup reaches a file.
        m->root = QStringLiteral(":/zres/-none-");
        std::lock_guard<std::mutex> g(g_lock);
        Modules().push_back(m);
        return m.get();
    }();
    return empty;
}

void ResFreeModule(HRESMODULE module) {
    if (!module || module == ResEmptyModule()) return;
    std::shared_ptr<ResModule> m;
    {
        std::lock_guard<std::mutex> g(g_lock);
        auto& list = Modules();
        for (auto it = list.begin(); it != list.end(); ++it) {
            if (it->get() == module) {
                m = *it;
                list.erase(it);
                break;
            }
        }
        if (!m) return;
        if (g_current == m) g_current.reset();
    }
}

HRESMODULE ResGetCurrentModule() {
    ProgramModule();
    std::lock_guard<std::mutex> g(g_lock);
    return g_current ? g_current.get() : ProgramModule().get();
}

HRESMODULE ResSetCurrentModule(HRESMODULE module) {
    ProgramModule();
    std::lock_guard<std::mutex> g(g_lock);
    HRESMODULE previous = g_current ? g_current.get() : ProgramModule().get();
    std::shared_ptr<ResModule> next = module ? Resolve(module) : nullptr;
    g_current = next == ProgramModule() ? nullptr : next;
    return previous;
}

CString LoadResStringFrom(HRESMODULE module, UINT id) {
    const auto m = Find(module);
    if (!m) return CString();
    std::lock_guard<std::mutex> g(m->lock);
    EnsureStrings(*m);
    const auto it = m->strings.find(id);
    return it == m->strings.end() ? CString() : it->second;
}

QImage ResLoadBitmapFrom(HRESMODULE module, UINT id) {
    const auto m = Find(module);
    if (!m) return QImage();
    std::lock_guard<std::mutex> g(m->lock);
    const auto it = m->bitmaps.find(id);
    if (it != m->bitmaps.end()) return it->second;
    QImage image(m->root + QStringLiteral("/bitmaps/%1.png").arg(id));
    if (!image.isNull()) image = image.convertToFormat(QImage::Format_RGB32);
    m->bitmaps[id] = image;
    return image;
}

CString ResModuleName(HRESMODULE module) {
    const auto m = Find(module);
    return m ? CString(m->name) : CString();
}

CString ResModuleTableLocale(HRESMODULE module) {
    const auto m = Find(module);
    if (!m) return CString();
    std::lock_guard<std::mutex> g(m->lock);
    EnsureStrings(*m);
    return m->tableName;
}

CString LoadResString(UINT id) {
    return LoadResStringFrom(nullptr, id);
}

void LoadResStringSpaced(CString& out, UINT id) {
    out = " " + LoadResString(id);
}

QImage ResLoadBitmap(UINT id) {
    return ResLoadBitmapFrom(nullptr, id);
}

void ResSetStringTable(std::map<UINT, CString> table) {
    const auto m = Find(nullptr);
    std::lock_guard<std::mutex> g(m->lock);
    m->stringsReplaced = !table.empty();
    m->stringsLoaded = m->stringsReplaced;
    m->strings = std::move(table);
    m->tableName = m->stringsReplaced ? CString("replaced") : CString();
}
