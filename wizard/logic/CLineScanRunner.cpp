/*
 * Blocks the caller in a nested event loop until CloseScan quits it, then returns the lines found.
 */
#include "CLineScanRunner.h"

#include <QEventLoop>

std::vector<int> CLineScanRunner::RunLineScan()
{
    m_statusTexts.clear();
    m_bClosed = false;
    CLineScan scan(*this);
    if (!scan.Start())
        return scan.FoundLines();
    QEventLoop loop;
    m_pLoop = &loop;
    // quit() has no effect on a loop that is not yet running, so an earlier CloseScan must skip
    // exec().
    if (!m_bClosed)
        loop.exec();
    m_pLoop = nullptr;
    return scan.FoundLines();
}

void CLineScanRunner::CloseScan()
{
    m_bClosed = true;
    if (m_pLoop)
        m_pLoop->quit();
}
