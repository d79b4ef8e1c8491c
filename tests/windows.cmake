# The platform layer's behaviour on each build (Linux natively, Windows under Wine).
tarrock_add_test(test_platform_fs SOURCES platform_fs_test.cpp LIBS platform)
