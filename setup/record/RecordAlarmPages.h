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

// Family 3 without the sub-variant: the Audio Event page's rule on the Alarm arrays, one audio switch
// for the recorder (camera 1's byte). With `sensorTab` a fourth tab, "Sensor", switches each camera's
// link to alarm sensor 1, or with the extension flag opens the sensor link page.
class CSetupRecordAlarmPage_P6000 : public CSetupRecordPageP6000 {
public:
    explicit CSetupRecordAlarmPage_P6000(bool sensorTab = false);
    static constexpr int kTabSensor = 3;

protected:
    bool RegionShown() const override;
    void OnRegion() override;
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void ShowSensorTab();
    void OnSensorSwitch(int r, bool on);
};
