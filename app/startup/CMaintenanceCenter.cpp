#include "app/startup/CMaintenanceCenter.h"

#include "app/startup/CVerCheck.h"
#include "core/base/CException.h"
#include "core/config/CProfile.h"
#include "core/config/ProfileValues.h"
#include "core/http/CBytesStream.h"
#include "core/http/CUrlReaderStream.h"
#include "core/http/ReadStatus.h"
#include "core/pool/CThreadPoolHolder.h"
#include "core/pool/CThreadPoolRequest.h"
#include "platform/xml/XmlDocument.h"

#include <cstdint>

#ifndef KESTRIX_UPDATE_SERVER
#define KESTRIX_UPDATE_SERVER ""
#endif

namespace kestrix {

namespace {

constexpr std::uint32_t kBufferSize = 8192;

constexpr const char* kProbeDocument = "<config><item name='a'>x</item></config>";
constexpr const char* kProbeStylesheet =
    "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
    "<xsl:output method='text'/>"
    "<xsl:template match='/'><xsl:value-of select='//item/@name'/></xsl:template>"
    "</xsl:stylesheet>";

} // namespace

CMaintenanceCenter::CMaintenanceCenter()
    : CMaintenanceCenter(GetConfiguredUpdateServer()) {}

CMaintenanceCenter::CMaintenanceCenter(std::string updateServer, IThreadPool* pool)
    : m_server(std::move(updateServer))
    , m_pool(pool)
    , m_systemCheck(&CMaintenanceCenter::CheckXmlSystem) {
    while (!m_server.empty() && m_server.back() == '/') {
        m_server.pop_back();
    }
}

CMaintenanceCenter::~CMaintenanceCenter() {
    Revoke();
}

std::string CMaintenanceCenter::GetConfiguredUpdateServer() {
    std::string server =
        CProfile::GetProfileString(profile::kSectionConfig, profile::kUpdateServer, std::string());
    return server.empty() ? std::string(KESTRIX_UPDATE_SERVER) : server;
}

std::string CMaintenanceCenter::GetServerUrl(const char* path) const {
    return m_server.empty() ? std::string() : m_server + path;
}

bool CMaintenanceCenter::Queue(win::WPARAM code) {
    IThreadPool* pool = m_pool != nullptr ? m_pool : CThreadPoolHolder::GetApplicationPool();
    if (pool == nullptr) {
        return false;
    }
    new CThreadPoolRequest(this, code, 0, pool);
    return true;
}

bool CMaintenanceCenter::QueueConnectionCheck() {
    return HasUpdateServer() && Queue(kJobConnectionCheck);
}

bool CMaintenanceCenter::QueueVersionCheck() {
    return HasUpdateServer() && Queue(kJobVersionCheck);
}

bool CMaintenanceCenter::QueueSystemUpdate() {
    return Queue(kJobSystemUpdate);
}

void CMaintenanceCenter::Execute(win::WPARAM code, win::LPARAM /*data*/) {
    m_jobCode = static_cast<int>(code);
    try {
        switch (code) {
        case kJobConnectionCheck:
            CheckConnection();
            break;
        case kJobVersionCheck:
            CheckVersion();
            break;
        case kJobSystemUpdate:
            UpdateSystem();
            break;
        default:
            break;
        }
    } catch (CException* e) {
        e->Delete();
    } catch (...) {
        // Dropped: a job's failure must not reach the pool.
    }
}

void CMaintenanceCenter::CheckConnection() {
    bool connected = false;
    if (HasUpdateServer()) {
        CBytesStream buffer(kBufferSize);
        CUrlReaderStream reader;
        reader.GetNotifier().Register(this);
        std::string url = GetServerUrl(kVersionFilePath);
        // Any answer with a body shows the server is reachable, an error page too.
        connected = reader.ReadUrl(buffer, url) == kReadComplete && buffer.GetSize() > 0;
        reader.GetNotifier().Unregister(this);
    }
    Fire([&](CMaintenanceCenterEvents* listener) { listener->OnConnectionChecked(connected); });
}

void CMaintenanceCenter::CheckVersion() {
    const float remote =
        HasUpdateServer() ? CVerCheck::GetVersion(GetServerUrl(kVersionFilePath)) : 0.0F;
    const float local = CVerCheck::ParseVersion(kLocalVersion);
    const bool newer = local < remote;
    m_newer = newer;
    Fire([&](CMaintenanceCenterEvents* listener) {
        listener->OnVersionChecked(newer, local, remote);
    });
}

void CMaintenanceCenter::UpdateSystem() {
    Fire([&](CMaintenanceCenterEvents* listener) { listener->OnSystemUpdateBegin(this); });
    bool usable = false;
    try {
        usable = m_systemCheck && m_systemCheck();
    } catch (...) {
        usable = false;
    }
    if (!usable) {
        // The stage that would install the missing component: nothing can be installed
        // from here, so the program must not go on.
        Fire([&](CMaintenanceCenterEvents* listener) { listener->OnSystemUpdating(this); });
        Fire([&](CMaintenanceCenterEvents* listener) { listener->OnUpdateStepDone(this, false); });
    }
    Fire([&](CMaintenanceCenterEvents* listener) { listener->OnSystemUpdateDone(this); });
}

void CMaintenanceCenter::OnReadProgress(CUrlReaderStream* /*reader*/, long bytesRead, long length) {
    if (length <= 0) {
        return;
    }
    const int percent =
        static_cast<int>(static_cast<double>(bytesRead) * 100.0 / static_cast<double>(length));
    Fire([&](CMaintenanceCenterEvents* listener) { listener->OnProgress(this, percent); });
}

bool CMaintenanceCenter::CheckXmlSystem() {
    xml::XmlDocument document;
    xml::XmlDocument stylesheet;
    std::string output;
    return document.loadText(kProbeDocument) && stylesheet.loadText(kProbeStylesheet) &&
           document.root().selectSingleNode("//item[@name=$name]", {{"name", "a"}}) &&
           document.transform(stylesheet, output) && output == "a";
}

} // namespace kestrix
