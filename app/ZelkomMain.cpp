// Zelkom: the central management program.
#include <QCoreApplication>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "app/CmsDlg.h"
#include "platform/sys/SingleInstance.h"

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("Zelkom %s\n", Z_PROGRAM_VERSION);
            return 0;
        }
    }
    QCoreApplication app(argc, argv);

    // One instance per user, as the recorders allow one login per site.
    CSingleInstance instance;
    if (!instance.Acquire("DUR_OZU")) {
        std::printf("Zelkom is already running.\n");
        return 0;
    }

    std::error_code ec;
    const std::filesystem::path programFolder = std::filesystem::read_symlink("/proc/self/exe", ec).parent_path();
    CCmsDlg dlg;
    dlg.InitAppState(programFolder);
    int sites = 0;
    if (dlg.m_pSiteTable)
        for (const auto& group : *dlg.m_pSiteTable) sites += static_cast<int>(group.sites.size());
    std::printf("%s %s: save root %s, %d site group(s), %d site(s).\n", dlg.m_strTitle.c_str(), Z_PROGRAM_VERSION,
                dlg.m_strSaveRoot.c_str(), dlg.m_pSiteTable ? static_cast<int>(dlg.m_pSiteTable->size()) : 0,
                sites);
    std::printf("The main window is not built yet.\n");
    dlg.ShutdownAppState();
    return 0;
}
