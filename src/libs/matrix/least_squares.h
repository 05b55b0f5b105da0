// Iterative least-squares fitting (Gauss–Newton steps on the normal
// equations) of the three models of logged time against difficulty:
//   "linear"    b[0]·x + b[1]
//   "exp"       b[0]·eˣ + b[1]
//   "quadratic" b[0]·x² + b[1]·x + b[2]   (also any other model type)
#pragma once

#include <string_view>
#include <vector>

#include "libs/matrix/matrix.h"
#include "types/error.h"

namespace vintu::libs::matrix {

inline constexpr char kModelExp[] = "exp";
inline constexpr char kModelLinear[] = "linear";
inline constexpr char kModelQuadratic[] = "quadratic";

// A fitted model: its parameters in the order above and the fit error, the
// root of the residual sum of squares in the units of y.
struct Fit {
  std::vector<double> Params;
  double Error = 0;
};

// The number of parameters of `model_type`: 2 for "exp" and "linear", else 3.
std::size_t ParamCount(std::string_view model_type);

// The derivatives of the residual y − f(x) with respect to the parameters
// at `x`: (−x, −1), (−eˣ, −1) or (−x², −x, −1). `bs` is not used.
Row DerivativeRow(double x, const std::vector<double>& bs, std::string_view model_type);

// One DerivativeRow per x, in the order of `xs`.
M Jacobian(const std::vector<double>& xs, const std::vector<double>& bs,
           std::string_view model_type);

// bs[0]·x² + bs[1]·x + bs[2]. REQUIRES: bs.size() >= 3.
double ParamdQuad(const std::vector<double>& bs, double x);

// f(x) for every x of `xs`, in order. REQUIRES: bs.size() >= ParamCount(model_type).
std::vector<double> CalculateFn(const std::vector<double>& xs, const std::vector<double>& bs,
                                std::string_view model_type);

// One Gauss–Newton step from `bs`: (NᵀN)⁻¹ Nᵀ r with N the Jacobian times −1
// and r the residuals ys − f(xs), as a column of one row per parameter.
// Errors: those of Invert. Logs every intermediate at trace level.
// REQUIRES: xs.size() == ys.size(), bs.size() == ParamCount(model_type).
Result<M> ComputeIterate(const std::vector<double>& xs, const std::vector<double>& ys,
                         const std::vector<double>& bs, std::string_view model_type);

// The root of the sum of the squared residuals ys − f(xs) under `bs` (the
// sum is not divided by the number of points).
double RoomMeanSquareErrorOfLLS(const std::vector<double>& xs, const std::vector<double>& ys,
                                const std::vector<double>& bs, std::string_view model_type);

// Fits `model_type` to the points (xs[i], ys[i]): every parameter starts at
// 0.5, then at most 10 steps of ComputeIterate are added, stopping after the
// first step whose every component is at most 0.01 in absolute value.
// Returns the parameters after the last step with their fit error. Errors:
// "matrix is not invertible, 0 determinant" (for instance when every x is
// the same integer); "xs and ys differ in length"; "no points to fit"; "fit gives non-finite
// parameters" when a parameter or the fit error is infinite or NaN (eˣ
// overflows for x above about 709).
Result<Fit> IterativelySolveLLS(const std::vector<double>& xs, const std::vector<double>& ys,
                                std::string_view model_type);

}  // namespace vintu::libs::matrix
