// Fuzz target for the fuzzing self-test only (built with KV_FUZZ_PLANTED): a
// record reader with a planted fault, a count from the input allocated and
// filled on trust. The smoke run must fail on it.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 8 || std::memcmp(data, "PLNT", 4) != 0) return 0;
    std::uint32_t count = 0;
    std::memcpy(&count, data + 4, 4);
    std::vector<std::uint64_t> records(count);  // the planted fault: no check against the bytes left
    for (std::size_t i = 0; i < records.size() && 8 + i < size; ++i) records[i] = data[8 + i];
    return records.empty() ? 0 : static_cast<int>(records[0] & 1);
}
