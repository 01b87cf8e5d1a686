// Outside bytes as a site configuration file: reading it and asking for every section, key and
// value in each of the typed forms may not crash, read out of bounds or run away; a file that was
// read names only sections and keys it holds.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "FuzzSeeds.h"
#include "YtConfigFile.h"

namespace {

// True when the file gave at least one entry.
bool readsIn(const std::uint8_t* data, std::size_t size) {
    char path[] = "/tmp/siteconfig-fuzz-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) return false;
    const bool written = size == 0 || write(fd, data, size) == static_cast<ssize_t>(size);
    close(fd);
    bool entries = false;
    if (written) {
        YtConfigFile config(path);
        for (const std::string& section : config.getSectionList()) {
            if (!config.hasSection(section)) __builtin_trap();
            for (const std::string& key : config.getKeyList(section)) {
                if (!config.hasKey(section, key)) __builtin_trap();
                entries = true;
                config.getValue(section, key, "");
                config.getValueLong(section, key, 0);
                config.getValueDouble(section, key, 0.0);
                config.getValueList(section, key, "");
                config.getValueListLong(section, key, "");
                config.getValueListDouble(section, key, "");
                config.getPathValue(section, key, "");
            }
        }
    }
    std::remove(path);
    return entries;
}

}  // namespace

MAVO_FUZZ_READER(readsIn)
