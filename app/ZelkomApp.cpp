#include "app/ZelkomApp.h"

CZelkomApp::CZelkomApp(IConnectionHost& host)
    : m_conns(host, m_sites), m_live(host, m_conns, m_csReconnect) {}
