/*
 * Compares the section Q values and frequency factors computed for six high-pass orders with a
 * fixed table.
 */
#include "dsp/filters/HpfDesign.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// From order 2 upwards there are order / 2 sections with rising Q: order 4 gives 1 / (2 cos(π /
// 8)) = 0.5412, then 1.3066. Orders 0 and 1 still yield one section.
struct DesignCase
{
    int order;
    std::vector<float> q;
};

// Butterworth section Q values: 1 / (2 cos((2i + 1) π / (2N))).
const DesignCase designCases[] = {
    { 0, { 0.70711f } },
    { 1, { 0.70711f } },
    { 2, { 0.70711f } },
    { 4, { 0.54120f, 1.30656f } },
    { 8, { 0.50980f, 0.60134f, 0.89998f, 2.56292f } },
    { 16, { 0.50242f, 0.52250f, 0.56694f, 0.64682f, 0.78815f, 1.06068f, 1.72245f, 5.10115f } },
};
} // namespace

TEST (HpfDesign, ButterworthSectionsMatchTheQTable)
{
    for (const auto& c : designCases)
    {
        SCOPED_TRACE (c.order);
        const auto sections = vandrelith::HpfDesign::computeButterworthSections (c.order);
        // A wrong count must stop the test here, because the loop below indexes the table by the
        // number of sections.
        ASSERT_EQ (sections.size(), c.q.size());

        for (size_t i = 0; i < sections.size(); ++i)
        {
            EXPECT_EQ (sections[i].frequencyFactor, 1.0f);
            EXPECT_NEAR (sections[i].q, c.q[i], 5.0e-5f);
        }
    }
}
