#include "app/ZelkomApp.h"

#include "media/Mpeg4Decoder.h"
#include "media/PesHeader.h"

CZelkomApp::CZelkomApp(IConnectionHost& host, IWindowPoster& window)
    : m_conns(host, m_sites), m_live(host, m_conns, m_csReconnect), m_decode(*this, host, window) {}

int CZelkomApp::Mpeg4DecodeLocked(int32_t handle, uint32_t option, void* p1, void* p2) {
    CCsGuard g(m_csMpeg4Decoder);
    return Mpeg4Decode(handle, option, p1, p2);
}

int CZelkomApp::ParsePesHeaderLocked(int kind, const uint8_t* packet, size_t length, uint32_t* pts,
                                     int* flags, int* width, int* height) {
    CCsGuard g(m_csMpeg4Decoder);
    return ParsePesHeader(kind, packet, length, pts, flags, width, height);
}
