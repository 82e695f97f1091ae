# arccos(x) = 2 atan2(sqrt(1 - x), sqrt(1 + x))
#
# The half-angle form: with x = cos t, 1 - x = 2 sin^2(t/2) and
# 1 + x = 2 cos^2(t/2). Near x = 1 the difference 1 - x is exact (x and 1
# are within a factor of two of each other), and so is 1 + x near x = -1,
# so neither end loses digits to cancellation as 1 - x*x does there.
# Load it with  arccos-bench --sequence examples/HalfAngle.s

    LOAD_X                      # x
    fld1                        # 1, x
    fsub st(0), st(1)           # 1 - x, x
    fsqrt                       # sqrt(1 - x), x
    fld1                        # 1, sqrt(1 - x), x
    # Adds into the copy of x two registers down and pops, so that x is
    # used up where it lies instead of being exchanged to the top first.
    faddp st(2), st(0)          # sqrt(1 - x), 1 + x
    fxch st(1)                  # 1 + x, sqrt(1 - x)
    fsqrt                       # sqrt(1 + x), sqrt(1 - x)
    fpatan                      # atan2(sqrt(1 - x), sqrt(1 + x))
    fadd st(0), st(0)           # 2 atan2(...), exact
