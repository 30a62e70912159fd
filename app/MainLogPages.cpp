/*
 * Fills the remote panel's page slots with the factories that build its log, detail and info
 * pages. Two constant tables pair a slot, or a log kind that is turned into a slot, with a
 * factory, and one registration pass walks both. The model type is looked at only when a factory
 * of the first table runs, so registration itself does not depend on the recorder.
 */
#include "app/MainLogPages.h"

#include "logs/RemoteLogDetailDlg.h"
#include "logs/RemoteLogDetailExDlg.h"
#include "logs/RemoteLogListDlg.h"
#include "logs/RemoteLogListExDlg.h"
#include "logs/RemoteLogRegionDlg.h"
#include "logs/RemoteLogRegionExDlg.h"
#include "logs/RemoteLogScheduleDlg.h"
#include "logs/RemoteStatusInfoDlg.h"
#include "logs/RemoteSystemInfoDlg.h"
#include "logs/ShortLogDlg.h"

namespace {

// The short log's pages for model type 6, the 256-byte log's for the others.
template <LogPageKind K>
CPanelPage* MainLogPagesMake(CRemotePanelDlg& panel, const PanelPageArgs& args) {
    // The short log is asked first, so a model type it serves does not need a row in the log model
    // table; a type with neither gets no page.
    if (CShortLogDlg::Serves(panel.ModelType())) return CShortLogDlg::Make(panel, K);
    if (!LogModelRowOf(panel.ModelType())) return nullptr;
    return CRemoteLogListDlg::Make<K>(panel, args);
}

// The kind is also the template argument of the factory beside it, so both must name the same
// kind: SlotOf picks the slot from one, and the page is built from the other.
struct MainLogPagesRow {
    LogPageKind kind;
    PanelPageFactory make;
};
constexpr MainLogPagesRow kMainLogPages[] = {
    {LogPageKind::All, &MainLogPagesMake<LogPageKind::All>},
    {LogPageKind::Power, &MainLogPagesMake<LogPageKind::Power>},
    {LogPageKind::Record, &MainLogPagesMake<LogPageKind::Record>},
    {LogPageKind::Operation, &MainLogPagesMake<LogPageKind::Operation>},
    {LogPageKind::Client, &MainLogPagesMake<LogPageKind::Client>},
    {LogPageKind::Event, &MainLogPagesMake<LogPageKind::Event>},
    {LogPageKind::Archive, &MainLogPagesMake<LogPageKind::Archive>},
};

// The 256-byte log's detail page, region and schedule viewers, the extended log of model type 6 (six list
// pages, its detail page and region viewer) and the two info pages.
struct MainLogPagesExRow {
    PanelPage slot;
    PanelPageFactory make;
};
// The number given to Make runs from 0 to 5 over the six list pages. There is no Client page here,
// so Event takes 4, right after Operation's 3.
constexpr MainLogPagesExRow kMainLogPagesEx[] = {
    {PanelPage::ExLogAll, &CRemoteLogListDlg_N2150Ex::Make<0>},
    {PanelPage::ExLogPower, &CRemoteLogListDlg_N2150Ex::Make<1>},
    {PanelPage::ExLogRecord, &CRemoteLogListDlg_N2150Ex::Make<2>},
    {PanelPage::ExLogOperation, &CRemoteLogListDlg_N2150Ex::Make<3>},
    {PanelPage::ExLogEvent, &CRemoteLogListDlg_N2150Ex::Make<4>},
    {PanelPage::ExLogArchive, &CRemoteLogListDlg_N2150Ex::Make<5>},
    {PanelPage::SetupDetail, &CRemoteLogDetailDlg::Make},
    {PanelPage::RegionDetail, &CRemoteLogRegionDlg::Make},
    {PanelPage::ScheduleDetail, &CRemoteLogScheduleDlg::Make},
    {PanelPage::ExSetupDetail, &CRemoteLogDetailDlg_N2150Ex::Make},
    {PanelPage::ExRegionDetail, &CRemoteLogRegionDlg_N2150Ex::Make},
    {PanelPage::StatusInfo, &CRemoteStatusInfoDlg::Make},
    {PanelPage::SystemInfo, &CRemoteSystemInfoDlg::Make},
};

}  // namespace

void RegisterLogPages() {
    for (const MainLogPagesRow& r : kMainLogPages) {
        const PanelPage slot = CRemoteLogListDlg::SlotOf(r.kind);
        // A slot that already has a factory keeps it, so the first registration wins.
        if (!PanelPageFactoryOf(slot)) RegisterPanelPage(slot, r.make);
    }
    for (const MainLogPagesExRow& r : kMainLogPagesEx)
        if (!PanelPageFactoryOf(r.slot)) RegisterPanelPage(r.slot, r.make);
}
