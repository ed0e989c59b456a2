// Prefix header of the test executables: the core prefix plus what nearly
// every test file includes (GoogleTest, QTest, the widgets that window tests
// drive, temporary folders).  Precompiled once per test executable, it saves
// most of the parsing that dominated the test objects' compile time.
#pragma once
#include "qb_pch.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
