// Record > Alarm: the record frame on the Alarm arrays with its family's rule, and "Preset" leading to
// the alarm preset page on records new enough to hold the presets.
#pragma once

#include "setup/record/RecordPagesK7000.h"
#include "setup/record/RecordPagesP6000.h"
#include "setup/record/RecordPagesP7000.h"

RecordPageSpec RecordAlarmSpec();

// Whether a record of this version holds the alarm presets, by the family's group (the K7000 group
// from 3.2, the P7000 and P6000 groups from 4.1; families 8 and 10 never).
bool RecordAlarmPresetShown(BYTE group, int major, int minor);

// Family 3's three layouts, chosen once: the sub-variant's sensor profiles ("Set"), the per-camera
// sensor links ("Sensor", from func_descript1 bit 2 of a connected recorder), or the plain three tabs.
enum class RecordAlarmP6000Layout : std::uint8_t { SubVariant, SensorLink, Plain };
RecordAlarmP6000Layout RecordAlarmP6000LayoutOf(bool connected, bool subVariant, BYTE func1);

class CSetupRecordAlarmPage_K7000 : public CSetupRecordPageK7000 {
public:
    CSetupRecordAlarmPage_K7000();

protected:
    bool RegionShown() const override;
    void OnRegion() override;
};

class CSetupRecordAlarmPage_P7000 : public CSetupRecordPageP7000 {
public:
    CSetupRecordAlarmPage_P7000();

protected:
    bool RegionShown() const override;
    void OnRegion() override;
};

// Family 3: the Audio Event page's rule on the Alarm arrays. Plain, one audio switch for the recorder
// (camera 1's byte). With sensor links a fourth tab, "Sensor", switches each camera's link to alarm
// sensor 1, or with the extension flag opens the sensor link page. The sub-variant edits four sensor
// profiles, each with its own arrays, chosen by Prev and Next; its fourth tab "Set" switches the
// profile in use.
class CSetupRecordAlarmPage_P6000 : public CSetupRecordPageP6000 {
public:
    explicit CSetupRecordAlarmPage_P6000(RecordAlarmP6000Layout layout = RecordAlarmP6000Layout::Plain);
    static constexpr int kTabSensor = 3;
    int SensorProfile() const { return m_nSensorProfile; }
    RecordAlarmP6000Layout Layout() const { return m_layout; }
    CSkinButton& PrevProfileButton() { return m_prev; }
    CSkinButton& NextProfileButton() { return m_next; }
    CSkinLabel& ProfileLabel() { return m_profileLabel; }

protected:
    bool RegionShown() const override;
    void OnRegion() override;
    int FamilyAudioRowCount(int channels) const override;
    bool SelectButtonsShown(int tab) const override;
    bool SilentRowsCheckable() const override { return SubVariant(); }
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    bool SubVariant() const { return m_layout == RecordAlarmP6000Layout::SubVariant; }
    void ShowSensorTab();
    void OnSensorSwitch(int r, bool on);
    void StepProfile(int step);
    void SetProfileLabel();

    RecordAlarmP6000Layout m_layout;
    int m_nSensorProfile = 0;
    CSkinButton m_prev, m_next;
    CSkinLabel m_profileLabel;
};
