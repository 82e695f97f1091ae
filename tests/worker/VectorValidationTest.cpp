// A vector function's validation passes in its worker: x in every lane,
// lane 0 used, and a lane that differs ends the pass naming it.
#include "ValidationRecord.h"

#include "outside/LibraryFunction.h"
#include "validation/ValidationView.h"
#include "worker/OutsideMeasurements.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const std::string Library = PLANTED_VECTOR_LIBRARY;

TEST(VectorRoutine, ValidationBroadcastsXAndFailsWhenTheLanesDisagree)
{
    // Under one name, the vector function's passes are the scalar one's.
    TValidationRecord vector, scalar;
    worker::MeasuredValidation(vector,
                               outside::LoadLibraryFunction("same=" + Library + ":_ZGVbN4v_planted_acosf:single"));
    worker::MeasuredValidation(scalar, outside::LoadLibraryFunction("same=" + Library + ":planted_acosf:single"));
    EXPECT_GT(vector.Events.size(), 3u);
    EXPECT_EQ(vector.Events, scalar.Events);

    TValidationRecord laneBound;
    std::string message;
    try {
        worker::MeasuredValidation(laneBound,
                                   outside::LoadLibraryFunction(Library + ":_ZGVbN4v_lanebound_acosf:single"));
    } catch (const std::exception& e) {
        message = e.what();
    }
    EXPECT_NE(message.find("_ZGVbN4v_lanebound_acosf"), std::string::npos) << message;
    EXPECT_NE(message.find("depends on the lane"), std::string::npos) << message;
    EXPECT_NE(message.find("lane 3 gave"), std::string::npos) << message;
}

}  // namespace
