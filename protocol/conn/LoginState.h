// What the login leaves on a connection: the recorder's hello records, the site it logged in to, the
// logged-in user, the model and its feature flags, and the camera names of the site.
#pragma once

#include <atomic>

#include "platform/base/CString.h"
#include "platform/base/Types.h"
#include "protocol/SiteLogin.h"
#include "protocol/conn/Channels.h"
#include "records/Hello.h"

struct ConnLoginState {
    // Older login record.
    BYTE m_OldHello[OldHelloRecord::kSize] = {};
    char m_szOldNames[OldHelloRecord::kNames][32] = {};
    int m_nUserLevel = 0;

    std::atomic<int> m_nSubType{0};
    // The sub-type the last recording list came with: any later message sets m_nSubType again, and
    // an older recorder's setup and log answers carry their own codes there.
    std::atomic<int> m_nListSubType{0};
    std::atomic<int> m_nChannelNum{0};
    std::atomic<BYTE> m_bLoggedIn{0};
    std::atomic<int> m_nLoginState{0};
    SiteLogin m_site;  // its password follows the recorder's when a rights record changes it
    char m_szArchivePass[9] = {};
    std::atomic<int> m_nAccountIndex{0};

    // Login feature flags.
    BYTE m_bProductV11 = 0, m_bProductV12 = 0, m_bPanelEx = 0, m_bFuncB1 = 0, m_bFuncB3 = 0,
         m_bSubVariant = 0, m_bFuncB2 = 0, m_bFuncB3Setup = 0, m_bNotVariant5 = 0, m_bSerialPort = 0,
         m_bFunc2B0 = 0, m_bFunc2B1 = 0, m_bFunc2B2 = 0, m_bFuncB4 = 0;

    std::atomic<int> m_nGeneration{0};
    std::atomic<int> m_nModelFamily{0};
    BYTE m_hello_480[Hello48AckRecord::kSize] = {};
    DWORD m_FirmVer[Hello48AckRecord::kFirmCount] = {};  // m_hello_480's version words in host order
    CString m_strCameraName[kMaxChannels];
    char m_szCameraName[kMaxChannels][260] = {};
};
