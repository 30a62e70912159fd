// The named single-instance lock: a lock file named after the instance in the user's runtime folder
// (the config folder when there is none). It is released when the object goes or the process ends.
#pragma once

#include <memory>
#include <string>

class QLockFile;

class CSingleInstance {
public:
    CSingleInstance();
    ~CSingleInstance();
    CSingleInstance(const CSingleInstance&) = delete;
    CSingleInstance& operator=(const CSingleInstance&) = delete;

    // True when this process now holds the lock `name`; false when another holder has it (or the name
    // is not a plain name of letters, digits, '_', '-' and '.').
    bool Acquire(const std::string& name);
    void Release();
    bool Held() const;
    // The lock file's path for `name` (empty for a name that is refused).
    static std::string LockPath(const std::string& name);

private:
    std::unique_ptr<QLockFile> m_lock;
};
