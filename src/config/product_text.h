#pragma once

// The product's name and one-line description, written once for both readers:
// the core (window title, package information) and the resource script that
// puts them into qovin.exe's version record (resources/qovin.rc). The resource
// compiler only understands the preprocessor, hence macros. The packages read
// them too (packaging/CMakeLists.txt), with the description in Simplified
// Chinese for the Linux desktop entry and software centres.
#define QOVIN_PRODUCT_NAME "QOVIN智能助手"
#define QOVIN_PACKAGE_DESCRIPTION "Desktop host for the QOVIN AI assistant."
#define QOVIN_PACKAGE_DESCRIPTION_ZH_CN "QOVIN智能助手的桌面程序。"
