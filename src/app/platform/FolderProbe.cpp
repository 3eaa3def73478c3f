#include "app/platform/FolderProbe.h"

#include <cerrno>
#include <dirent.h>

namespace kestrune {
namespace {

class SystemFolderProbe final : public FolderProbe {
public:
    int openError(const std::string& path) const override {
        DIR* folder = ::opendir(path.c_str());
        if (!folder) {
            return errno;
        }
        ::closedir(folder);
        return 0;
    }
};

} // namespace

const FolderProbe& FolderProbe::system() {
    // Never destroyed, like FileSystem::real(): pool threads may still use it at exit.
    static const SystemFolderProbe* const probe = new SystemFolderProbe;
    return *probe;
}

} // namespace kestrune
