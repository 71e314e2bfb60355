#pragma once
// Vector and matrix containers of the numerical work: TVec is a plain vector of
// doubles, TMtx a row-major matrix of doubles.
#include <algorithm>
#include <cstddef>
#include <vector>

using TVec = std::vector<double>;

class TMtx {
public:
  TMtx() = default;
  TMtx(int rows, int cols, double fill = 0.0) { Size(rows, cols, fill); }
  // Takes rows x cols values, row by row (a large matrix built in one pass
  // rather than filled first and written over).
  TMtx(int rows, int cols, std::vector<double>&& values);

  int Rows() const { return FRows; }
  int Cols() const { return FCols; }
  bool IsEmpty() const { return FRows == 0 || FCols == 0; }
  // Resizes and fills every element with `fill` (contents are not kept).
  void Size(int rows, int cols, double fill = 0.0) {
    FRows = rows < 0 ? 0 : rows;
    FCols = cols < 0 ? 0 : cols;
    FValues.assign(static_cast<size_t>(FRows) * FCols, fill);
  }
  // Resizes keeping the elements that stay inside (new ones get `fill`).
  void Resize(int rows, int cols, double fill = 0.0);

  double& operator()(int r, int c) { return FValues[static_cast<size_t>(r) * FCols + c]; }
  double operator()(int r, int c) const { return FValues[static_cast<size_t>(r) * FCols + c]; }
  double* Row(int r) { return FValues.data() + static_cast<size_t>(r) * FCols; }
  const double* Row(int r) const { return FValues.data() + static_cast<size_t>(r) * FCols; }
  std::vector<double>& Values() { return FValues; }
  const std::vector<double>& Values() const { return FValues; }

  TVec Col(int c) const;
  void SetCol(int c, const TVec& v);
  bool operator==(const TMtx& o) const = default;

private:
  int FRows = 0;
  int FCols = 0;
  std::vector<double> FValues;
};

inline TMtx::TMtx(int rows, int cols, std::vector<double>&& values)
    : FRows(rows < 0 ? 0 : rows), FCols(cols < 0 ? 0 : cols), FValues(std::move(values)) {
  FValues.resize(static_cast<size_t>(FRows) * FCols);
}

inline void TMtx::Resize(int rows, int cols, double fill) {
  TMtx n(rows, cols, fill);
  for (int r = 0; r < std::min(rows, FRows); ++r)
    for (int c = 0; c < std::min(cols, FCols); ++c) n(r, c) = (*this)(r, c);
  *this = std::move(n);
}

inline TVec TMtx::Col(int c) const {
  TVec v(FRows);
  for (int r = 0; r < FRows; ++r) v[r] = (*this)(r, c);
  return v;
}

inline void TMtx::SetCol(int c, const TVec& v) {
  for (int r = 0; r < FRows && r < static_cast<int>(v.size()); ++r) (*this)(r, c) = v[r];
}
