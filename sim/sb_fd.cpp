// SPDX-License-Identifier: MIT
#include "sb_fd.h"

#include "sb_folder.h"

#include <map>
#include <sys/stat.h>
#include <utility>

namespace
{

// Never destroyed: descriptors are closed by exit handlers after static
// destructors may have run.
std::map<int, Tracked> &tracked()
{
    static auto *fds = new std::map<int, Tracked>;
    return *fds;
}

} // namespace

std::mutex &sb_lock()
{
    // Left allocated for the same reason as the map: exit handlers may still lock it.
    static auto *lock = new std::mutex;
    return *lock;
}

void sb_track(int fd, Tracked t)
{
    struct stat st;
    if (fstat(fd, &st) == 0) {
        t.dev = st.st_dev;
        t.ino = st.st_ino;
    }
    tracked()[fd] = std::move(t);
}

Tracked *sb_lookup(int fd)
{
    const auto it = tracked().find(fd);
    if (it == tracked().end())
        return nullptr;
    struct stat st;
    if (fstat(fd, &st) != 0 || st.st_dev != it->second.dev || st.st_ino != it->second.ino) {
        tracked().erase(it);
        return nullptr;
    }
    return &it->second;
}

// Matches by number alone, without the identity check of sb_lookup.
bool sb_untrack(int fd, Tracked *was)
{
    const auto it = tracked().find(fd);
    if (it == tracked().end())
        return false;
    *was = std::move(it->second);
    tracked().erase(it);
    return true;
}

void sb_forget(int fd)
{
    std::lock_guard<std::mutex> hold(sb_lock());
    tracked().erase(fd);
}

std::string sb_board_of(const Tracked &t)
{
    std::string dir;
    return sb_board_dir(&dir) ? dir : t.open_dir;
}
