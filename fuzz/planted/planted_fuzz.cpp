// Fuzz target for the fuzzing self-test only (built with KV_FUZZ_PLANTED): a
// record reader with a planted fault, a count from the input trusted without
// a check against the bytes that remain. The smoke run must fail on it.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 8 || std::memcmp(data, "PLNT", 4) != 0) return 0;
    std::uint16_t count = 0;
    std::memcpy(&count, data + 4, 2);
    std::vector<std::uint8_t> records(count);
    std::memcpy(records.data(), data + 8, count);  // the planted fault: count > size - 8 reads past the input
    return records.empty() ? 0 : records[0] & 0;
}
