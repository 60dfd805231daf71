#include "core/large_blocks.h"

#include <QtTest>

#include <cstddef>
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#if defined(__SANITIZE_ADDRESS__)
#define TARVELO_OWN_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TARVELO_OWN_ALLOCATOR 1
#endif
#endif

class TestLargeBlocks : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void large_block_is_mapped_after_a_larger_one_freed();
};

// glibc gives a freed block of 20 MiB of its own mapping back at once but
// then serves blocks below 20 MiB from its heap, where they stay once freed;
// after return_large_blocks_when_freed() a block of 5 MiB still gets a
// mapping of its own, which goes back to the system when freed.
void TestLargeBlocks::large_block_is_mapped_after_a_larger_one_freed()
{
#if !defined(__GLIBC__) || (__GLIBC__ == 2 && __GLIBC_MINOR__ < 33)
    QSKIP("only glibc 2.33 or later tells how much of its memory is mapped block by block");
#elif defined(TARVELO_OWN_ALLOCATOR)
    QSKIP("the sanitizer's allocator takes the place of glibc's");
#else
    return_large_blocks_when_freed();
    constexpr std::size_t MiB = std::size_t{1} << 20;
    void *larger = std::malloc(20 * MiB);
    QVERIFY(larger);
    std::free(larger);
    const std::size_t mapped_before = mallinfo2().hblkhd;
    void *block = std::malloc(5 * MiB);
    QVERIFY(block);
    const std::size_t mapped_with = mallinfo2().hblkhd;
    std::free(block);
    const std::size_t mapped_after = mallinfo2().hblkhd;
    QVERIFY(mapped_with >= mapped_before + 5 * MiB);
    QCOMPARE(mapped_after, mapped_before);
#endif
}

QTEST_APPLESS_MAIN(TestLargeBlocks)
#include "test_large_blocks.moc"
