#pragma once

#include <QString>
#include <QTimer>
#include <QWidget>

// A tool-tip-like notice at the bottom-right corner of the work area, shown without taking
// the focus; it deletes itself when its time is up.
class CDatafileNotice : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kLifetimeMs = 2000;

    CDatafileNotice(QWidget* pOwner, const QString& strText);

    const QString& Text() const { return m_strText; }

protected:
    void paintEvent(QPaintEvent* pEvent) override;

private:
    QString m_strText;
    QTimer m_timer;
};
