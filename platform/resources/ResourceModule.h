// Resource modules: the program's own module (skin pictures and string tables embedded in the executable)
// and modules loaded by name from shared libraries. One module is current; LoadResString and
// ResLoadBitmap read from it. Every call here is safe from any thread.
#pragma once

#include <QImage>

#include "platform/base/CString.h"
#include "platform/base/Types.h"

struct ResModule;
using HRESMODULE = ResModule*;

// The program's own module; never NULL, never freed.
HRESMODULE ResProgramModule();

// Loads a resource module from a shared library. A name "X.dll" (or "X") is looked up as "libX.so" beside
// the executable, then on the normal library search path. The name must be a plain file name. NULL when
// the library is missing or is not a resource module. Each successful load needs one ResFreeModule.
HRESMODULE ResLoadModule(const char* name);

// A module that holds nothing: its texts are empty and its bitmaps missing. For a program whose texts and
// pictures come from a library that did not load. Never freed.
HRESMODULE ResEmptyModule();

// Unloads a module from ResLoadModule. When it is current, the program's module becomes current.
// NULL, the program's module and unknown handles are ignored.
void ResFreeModule(HRESMODULE module);

// The current module, and switching it; ResSetCurrentModule returns the module that was current.
// NULL or an unknown handle selects the program's module.
HRESMODULE ResGetCurrentModule();
HRESMODULE ResSetCurrentModule(HRESMODULE module);

// Lookups in one given module (NULL: the current one); empty or null for unknown ids or handles.
CString LoadResStringFrom(HRESMODULE module, UINT id);
QImage ResLoadBitmapFrom(HRESMODULE module, UINT id);

// The module's name: "program" or the library's file name as found ("libPdvrRes.so").
CString ResModuleName(HRESMODULE module);

// The string table a module uses for the current default QLocale: the locale's own table ("de_AT", then
// "de") where the module has one, else "en". Ids a translation lacks are taken from the English table.
CString ResModuleTableLocale(HRESMODULE module);

// Makes a module current for the lifetime of the object and restores the previous one.
class CResModuleScope {
public:
    explicit CResModuleScope(HRESMODULE module) : m_previous(ResSetCurrentModule(module)) {}
    ~CResModuleScope() { ResSetCurrentModule(m_previous); }
    CResModuleScope(const CResModuleScope&) = delete;
    CResModuleScope& operator=(const CResModuleScope&) = delete;

private:
    HRESMODULE m_previous;
};

// The entry point a shared-library resource module exports: the root of its Qt resources (":/zres/<name>"),
// holding bitmaps/<id>.png and strings/<locale>.tsv.
extern "C" typedef const char* (*ZResModuleRootFn)();
#define Z_RES_MODULE_ROOT_SYMBOL "ZResModuleRoot"
