/*
 * Guards a named instance with a QLockFile that the object owns while it holds the lock. LockPath
 * checks the name and builds the path, Acquire tries the lock once without waiting, and Release
 * unlocks and drops it.
 */
#include "platform/sys/SingleInstance.h"

#include <QLockFile>

#include "platform/sys/SysPaths.h"

// Defined here because unique_ptr needs the complete QLockFile, which the header only declares.
CSingleInstance::CSingleInstance() = default;
CSingleInstance::~CSingleInstance() {
    Release();
}

std::string CSingleInstance::LockPath(const std::string& name) {
    // With '/' refused below as well, a name cannot lead out of the folder.
    if (name.empty() || name == "." || name == "..") return {};
    for (char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                        c == '_' || c == '-' || c == '.';
        if (!ok) return {};
    }
    std::filesystem::path dir = GetSpecialFolder(SpecialFolder::Runtime);
    if (dir.empty()) return {};
    return (dir / (name + ".lock")).string();
}

bool CSingleInstance::Acquire(const std::string& name) {
    // An earlier lock is given up first, even if the new one then fails.
    Release();
    const std::string path = LockPath(name);
    if (path.empty()) return false;
    CreateDirectoryPath(std::filesystem::path(path).parent_path());
    auto lock = std::make_unique<QLockFile>(QString::fromStdString(path));
    // A lock left by a process that died is taken over; a live holder keeps it.
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0)) return false;
    m_lock = std::move(lock);
    return true;
}

void CSingleInstance::Release() {
    if (m_lock) m_lock->unlock();
    m_lock.reset();
}

bool CSingleInstance::Held() const {
    return m_lock && m_lock->isLocked();
}
