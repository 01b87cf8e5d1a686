// Text dumps of OpenCL objects for the failure paths. They read everything through the C queries and never
// throw: they run while an error is already on its way out, and a query that fails leaves its value empty.
#include <algorithm>
#include <cstring>
#include <iomanip>
#include <ostream>
#include <string>
#include <vector>

#include "YMavoCLManager.h"

namespace {

void rule(std::ostream& out) {
    out << ' ' << std::string(48, '-') << '\n';
}

// A label padded with blanks to `width` characters; longer labels are kept whole.
void padded(std::ostream& out, const std::string& label, std::size_t width) {
    out << label;
    if (label.size() < width) out << std::string(width - label.size(), ' ');
}

// The bytes of one query, asked first for its size; empty when the query fails.
template <class Query>
std::vector<unsigned char> queryBytes(const Query& query) {
    std::size_t size = 0;
    if (query(0, nullptr, &size) != CL_SUCCESS || size == 0) return {};
    std::vector<unsigned char> bytes(size);
    if (query(size, bytes.data(), nullptr) != CL_SUCCESS) return {};
    return bytes;
}

std::vector<unsigned char> deviceBytes(cl_device_id device, cl_device_info info) {
    return queryBytes(
        [&](std::size_t n, void* p, std::size_t* s) { return clGetDeviceInfo(device, info, n, p, s); });
}

std::vector<unsigned char> programBytes(cl_program program, cl_program_info info) {
    return queryBytes(
        [&](std::size_t n, void* p, std::size_t* s) { return clGetProgramInfo(program, info, n, p, s); });
}

std::vector<unsigned char> buildBytes(cl_program program, cl_device_id device, cl_program_build_info info) {
    return queryBytes([&](std::size_t n, void* p, std::size_t* s) {
        return clGetProgramBuildInfo(program, device, info, n, p, s);
    });
}

// Text answers end with their terminating null, which is not part of the text.
std::string asText(const std::vector<unsigned char>& bytes) {
    std::string text(bytes.begin(), bytes.end());
    const std::size_t end = text.find('\0');
    return end == std::string::npos ? text : text.substr(0, end);
}

// Unsigned answers of 1 to 8 bytes (cl_uint, cl_bool, enumerations, cl_ulong, bit fields, size_t).
std::uint64_t asUnsigned(const std::vector<unsigned char>& bytes) {
    std::uint64_t value = 0;
    std::memcpy(&value, bytes.data(), std::min(bytes.size(), sizeof value));
    if (bytes.size() < sizeof value) value &= (std::uint64_t(1) << (8 * bytes.size())) - 1;
    return value;
}

template <class T>
T asValue(const std::vector<unsigned char>& bytes) {
    T value{};
    if (bytes.size() >= sizeof value) std::memcpy(&value, bytes.data(), sizeof value);
    return value;
}

enum class DeviceValue { Text, Sizes, Number };

struct DeviceQuery {
    const char* name;
    cl_device_info query;
    DeviceValue kind;
};

#define MAVO_CL_QUERY(q, kind) \
    { #q, q, DeviceValue::kind }
const DeviceQuery kDeviceQueries[] = {
    MAVO_CL_QUERY(CL_DEVICE_NAME, Text),
    MAVO_CL_QUERY(CL_DEVICE_TYPE, Number),
    MAVO_CL_QUERY(CL_DEVICE_VENDOR, Text),
    MAVO_CL_QUERY(CL_DEVICE_VENDOR_ID, Number),
    MAVO_CL_QUERY(CL_DEVICE_PROFILE, Text),
    MAVO_CL_QUERY(CL_DRIVER_VERSION, Text),
    MAVO_CL_QUERY(CL_DEVICE_VERSION, Text),
    MAVO_CL_QUERY(CL_DEVICE_AVAILABLE, Number),
    MAVO_CL_QUERY(CL_DEVICE_MAX_COMPUTE_UNITS, Number),
    MAVO_CL_QUERY(CL_DEVICE_MAX_WORK_ITEM_DIMENSIONS, Number),
    MAVO_CL_QUERY(CL_DEVICE_MAX_WORK_ITEM_SIZES, Sizes),
    MAVO_CL_QUERY(CL_DEVICE_MAX_WORK_GROUP_SIZE, Number),
    MAVO_CL_QUERY(CL_DEVICE_PREFERRED_VECTOR_WIDTH_SHORT, Number),
    MAVO_CL_QUERY(CL_DEVICE_PREFERRED_VECTOR_WIDTH_INT, Number),
    MAVO_CL_QUERY(CL_DEVICE_PREFERRED_VECTOR_WIDTH_LONG, Number),
    MAVO_CL_QUERY(CL_DEVICE_PREFERRED_VECTOR_WIDTH_FLOAT, Number),
    MAVO_CL_QUERY(CL_DEVICE_PREFERRED_VECTOR_WIDTH_DOUBLE, Number),
    MAVO_CL_QUERY(CL_DEVICE_MAX_CLOCK_FREQUENCY, Number),
    MAVO_CL_QUERY(CL_DEVICE_ADDRESS_BITS, Number),
    MAVO_CL_QUERY(CL_DEVICE_MAX_READ_IMAGE_ARGS, Number),
    MAVO_CL_QUERY(CL_DEVICE_MAX_WRITE_IMAGE_ARGS, Number),
    MAVO_CL_QUERY(CL_DEVICE_MAX_MEM_ALLOC_SIZE, Number),
    MAVO_CL_QUERY(CL_DEVICE_IMAGE2D_MAX_WIDTH, Number),
    MAVO_CL_QUERY(CL_DEVICE_IMAGE2D_MAX_HEIGHT, Number),
    MAVO_CL_QUERY(CL_DEVICE_IMAGE3D_MAX_WIDTH, Number),
    MAVO_CL_QUERY(CL_DEVICE_IMAGE3D_MAX_HEIGHT, Number),
    MAVO_CL_QUERY(CL_DEVICE_IMAGE3D_MAX_DEPTH, Number),
    MAVO_CL_QUERY(CL_DEVICE_IMAGE_SUPPORT, Number),
    MAVO_CL_QUERY(CL_DEVICE_MAX_PARAMETER_SIZE, Number),
    MAVO_CL_QUERY(CL_DEVICE_MAX_SAMPLERS, Number),
    MAVO_CL_QUERY(CL_DEVICE_MEM_BASE_ADDR_ALIGN, Number),
    MAVO_CL_QUERY(CL_DEVICE_MIN_DATA_TYPE_ALIGN_SIZE, Number),
    MAVO_CL_QUERY(CL_DEVICE_SINGLE_FP_CONFIG, Number),
    MAVO_CL_QUERY(CL_DEVICE_GLOBAL_MEM_CACHE_TYPE, Number),
    MAVO_CL_QUERY(CL_DEVICE_GLOBAL_MEM_CACHELINE_SIZE, Number),
    MAVO_CL_QUERY(CL_DEVICE_GLOBAL_MEM_CACHE_SIZE, Number),
    MAVO_CL_QUERY(CL_DEVICE_GLOBAL_MEM_SIZE, Number),
    MAVO_CL_QUERY(CL_DEVICE_MAX_CONSTANT_BUFFER_SIZE, Number),
    MAVO_CL_QUERY(CL_DEVICE_MAX_CONSTANT_ARGS, Number),
    MAVO_CL_QUERY(CL_DEVICE_LOCAL_MEM_TYPE, Number),
    MAVO_CL_QUERY(CL_DEVICE_LOCAL_MEM_SIZE, Number),
    MAVO_CL_QUERY(CL_DEVICE_ERROR_CORRECTION_SUPPORT, Number),
    MAVO_CL_QUERY(CL_DEVICE_PROFILING_TIMER_RESOLUTION, Number),
    MAVO_CL_QUERY(CL_DEVICE_ENDIAN_LITTLE, Number),
    MAVO_CL_QUERY(CL_DEVICE_COMPILER_AVAILABLE, Number),
    MAVO_CL_QUERY(CL_DEVICE_EXECUTION_CAPABILITIES, Number),
    MAVO_CL_QUERY(CL_DEVICE_QUEUE_PROPERTIES, Number),
    MAVO_CL_QUERY(CL_DEVICE_EXTENSIONS, Text),
};
#undef MAVO_CL_QUERY

}  // namespace

namespace cl {

std::ostream& operator<<(std::ostream& out, const ImageFormat& format) {
    rule(out);
    padded(out, "| Image Format", 49);
    out << '\n';
    rule(out);
    out << "| channel type  " << yMavoCLChannelTypeString(format.image_channel_data_type) << '\n';
    out << "| channel order " << yMavoCLChannelOrderString(format.image_channel_order) << '\n';
    rule(out);
    return out;
}

std::ostream& operator<<(std::ostream& out, const Device& device) {
    const cl_device_id id = device();
    rule(out);
    out << "| cl_device_id " << static_cast<const void*>(id) << '\n';
    rule(out);
    for (const DeviceQuery& query : kDeviceQueries) {
        padded(out, std::string("| ") + query.name, 44);
        const std::vector<unsigned char> bytes = deviceBytes(id, query.query);
        switch (query.kind) {
            case DeviceValue::Text:
                out << asText(bytes);
                break;
            case DeviceValue::Sizes:
                for (std::size_t at = 0; at + sizeof(std::size_t) <= bytes.size();
                     at += sizeof(std::size_t)) {
                    std::size_t size = 0;
                    std::memcpy(&size, bytes.data() + at, sizeof size);
                    out << size << ' ';
                }
                break;
            case DeviceValue::Number:
                if (!bytes.empty()) out << asUnsigned(bytes);
                break;
        }
        out << '\n';
    }
    rule(out);
    return out;
}

std::ostream& operator<<(std::ostream& out, const Program& program) {
    const cl_program id = program();
    rule(out);
    out << "| cl_program " << static_cast<const void*>(id) << '\n';
    rule(out);
    out << "| CL_PROGRAM_REFERENCE_COUNT " << asValue<cl_uint>(programBytes(id, CL_PROGRAM_REFERENCE_COUNT))
        << '\n';
    out << "| CL_PROGRAM_CONTEXT         "
        << static_cast<const void*>(asValue<cl_context>(programBytes(id, CL_PROGRAM_CONTEXT))) << '\n';
    out << "| CL_PROGRAM_NUM_DEVICES     " << asValue<cl_uint>(programBytes(id, CL_PROGRAM_NUM_DEVICES))
        << '\n';
    const std::vector<unsigned char> deviceList = programBytes(id, CL_PROGRAM_DEVICES);
    std::vector<cl_device_id> devices(deviceList.size() / sizeof(cl_device_id));
    if (!devices.empty())
        std::memcpy(devices.data(), deviceList.data(), devices.size() * sizeof(cl_device_id));
    // The wrappers below must not release the program's own references.
    const auto wrap = [](cl_device_id d) { return Device(d, true); };
    out << "| CL_PROGRAM_DEVICES         ";
    for (cl_device_id d : devices) out << wrap(d) << ' ';
    out << '\n';
    padded(out, "| CL_PROGRAM_SOURCE", 49);
    out << '\n';
    rule(out);
    out << asText(programBytes(id, CL_PROGRAM_SOURCE)) << '\n';
    rule(out);
    for (cl_device_id d : devices) {
        out << "| BUILD INFO FOR DEVICE WITH ID " << wrap(d);
        rule(out);
        out << "| CL_PROGRAM_BUILD_STATUS    "
            << asValue<cl_build_status>(buildBytes(id, d, CL_PROGRAM_BUILD_STATUS)) << '\n';
        out << "| CL_PROGRAM_BUILD_OPTIONS   " << asText(buildBytes(id, d, CL_PROGRAM_BUILD_OPTIONS)) << '\n';
        out << "| CL_PROGRAM_BUILD_LOG       " << '\n';
        rule(out);
        out << asText(buildBytes(id, d, CL_PROGRAM_BUILD_LOG)) << '\n';
        rule(out);
    }
    return out;
}

}  // namespace cl
