#pragma once
// OvClassMatrix: class numbering and the is-kind-of bit matrix. The application
// calls NumberClasses once at start-up, after every record was built, and Free
// at shutdown; OV_RTTI::IsKindOf reads the matrix.
//
// With N records numbered 0 .. N-1, bit (i * N + j) is set when the class id of
// record j, or of any record reached from j through parent links, equals the
// class id of record i: record j is a kind of record i. Class ids decide, not
// record identities. Bit b is the bit of value 1 << (b % 8) of byte b / 8.
//
// Ownership: the matrix bytes are owned here. Thread: built and freed on the main
// thread; read-only in between, so tests may run on any thread.
// Errors: none; a failed allocation leaves no matrix, and every test answers 0.
#include <cstdint>

class OV_RTTI;
struct OvPtrArray;

class OvClassMatrix
{
public:
    // Numbers every record of the global list in list order (class index = its
    // position), registers every unshared record with its manager, appends each
    // record to pClassTable when one is given (reserving exactly N entries first
    // when it is smaller), and builds the matrix. Replaces an earlier matrix.
    // Returns N.
    static int32_t NumberClasses(OvPtrArray* pClassTable);
    static void Free();

    static int32_t GetClassCount();
    static const uint8_t* GetBits();
    static uint32_t GetByteCount();   // (N * N + 7) / 8
    // Whether matrix bit b is set; 0 for bits outside the matrix.
    static int TestBit(uint64_t uiBit);

    // Fills pBits ((N * N + 7) / 8 bytes, zeroed here) for records 0 .. N-1 given
    // in index order.
    static void BuildMatrix(OV_RTTI* const* ppRecords, int32_t iCount, uint8_t* pBits);
};
