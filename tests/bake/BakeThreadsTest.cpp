// Several threads at once: the descriptor pool under a small bound, and blosc frames encoded and
// decoded concurrently (the second caller gets a private context).
#include <gtest/gtest.h>

#include <atomic>
#include <fcntl.h>
#include <string>
#include <thread>
#include <vector>

#include "BakeScene.h"
#include "Ybake/StreamFile.h"
#include "Ybake/YUnixFD.h"
#include "mavotest/TempDir.h"

using namespace Ybake;

TEST(BakeThreads, DescriptorPoolUnderContention) {
    mavotest::TempDir dir;
    constexpr int kFiles = 24;
    for (int i = 0; i < kFiles; ++i)
        mavotest::writeFile(dir.file("f" + std::to_string(i)), std::string(100 + i, static_cast<char>('a' + i % 26)));
    YUnixFD::SetMaxConcurrentFD(4);
    std::atomic<int> bad{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 40; ++round) {
                const int i = (t * 7 + round) % kFiles;
                YUnixFD fd;
                if (!fd.open(dir.file("f" + std::to_string(i)), O_RDONLY | O_CLOEXEC, 0)) {
                    ++bad;
                    continue;
                }
                std::string buf(200, '\0');
                long pos = 0;
                const long n = fd.read(&buf[0], buf.size(), pos);
                if (n != 100 + i || buf[0] != static_cast<char>('a' + i % 26)) ++bad;
            }
        });
    for (auto& th : threads) th.join();
    YUnixFD::SetMaxConcurrentFD(64);
    EXPECT_EQ(bad.load(), 0);
}

TEST(BakeThreads, ConcurrentBloscFrames) {
    mavotest::TempDir dir;
    std::atomic<int> bad{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            const std::string path = dir.file("t" + std::to_string(t) + ".bake");
            bakescene::Built b = bakescene::build(3);
            {
                StreamFile sf;
                sf.writeBegin(path, b.scene.get(), &b.staticFrame);
                sf.setFrameCodecID(FrameCodecFactoryManager::BloscID, FrameCodec::Encode);
                for (std::uint32_t i = 0; i < 3; ++i) {
                    Frame f;
                    bakescene::fillAnimated(*b.scene, f, i + 10 * t);
                    sf.writeFrame(&f, i, b.take);
                }
                sf.writeEnd();
            }
            Scene in;
            StreamFile rd;
            rd.readBegin(path, &in, nullptr);
            for (std::uint32_t i = 0; i < 3; ++i) {
                Frame f, expect;
                rd.readFrame(&f, i, in.getTakes().find(3));
                bakescene::fillAnimated(*b.scene, expect, i + 10 * t);
                if (bakescene::bytes(f) != bakescene::bytes(expect)) ++bad;
            }
            rd.readEnd();
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(bad.load(), 0);
}
