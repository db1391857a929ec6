// Export parameters: the base record (output file) and the PDF export record.
#pragma once

#include <LM_Orrery/LM_OrreryExport.h>

#include <BK_Root/KvArray.h>
#include <BK_Root/KvString.h>

#include <atomic>
#include <cstdint>

/// The common part of export records: the output file.
class LM_ORRERY_EXPORT KvLmBaseExportParams {
public:
    KvLmBaseExportParams() = default;
    virtual ~KvLmBaseExportParams();
    KvLmBaseExportParams(const KvLmBaseExportParams&) = default;
    KvLmBaseExportParams& operator=(const KvLmBaseExportParams&) = default;

    const KvString& getFilePath() const { return m_filePath; }
    void setFilePath(const KvString& path) { m_filePath = path; }
    /// The same field under the name the dialogs use.
    const KvString& getOutputFileName() const { return m_filePath; }
    void setOutputFileName(const KvString& path) { m_filePath = path; }

private:
    KvString m_filePath;
};

/// Options of a PDF export. Copies share the two arrays (copy on write).
///
/// The writer puts one page per exported device: the devices named in `deviceNames` in that
/// order (none named: the database's active device, else its first one), each page of the
/// paper size given for it (`paperSizes`: width and height in millimetres per named device;
/// A4 portrait by default), filled with the background colour; the device's views are drawn
/// as vectors (projected lines and filled, flat-lit triangles, back to front), fitted to the
/// scene when `zoomToExtents` is set. `publish3D`, `device` and `flags` are kept but change
/// nothing in this writer.
class LM_ORRERY_EXPORT KvLmPdfExportParams : public KvLmBaseExportParams {
public:
    KvLmPdfExportParams() = default;

    bool getPublish3D() const { return m_publish3D; }
    void setPublish3D(bool on) { m_publish3D = on; }
    /// 0x00BBGGRR.
    uint32_t getBackground() const { return m_background; }
    void setBackground(uint32_t color) { m_background = color & 0x00FFFFFFu; }
    const KvArray<KvString>& getDeviceNames() const { return m_deviceNames; }
    KvArray<KvString>& deviceNames() { return m_deviceNames; }
    void setDeviceNames(const KvArray<KvString>& names) { m_deviceNames = names; }
    const KvArray<double>& getPaperSizes() const { return m_paperSizes; }
    KvArray<double>& paperSizes() { return m_paperSizes; }
    void setPaperSizes(const KvArray<double>& sizes) { m_paperSizes = sizes; }
    bool getZoomToExtents() const { return m_zoomToExtents; }
    void setZoomToExtents(bool on) { m_zoomToExtents = on; }
    /// 0 "OpenGL", 1 "OpenGLES2", 2 "Bitmap".
    int32_t getDevice() const { return m_device; }
    void setDevice(int32_t device) { m_device = device; }
    int32_t getFlags() const { return m_flags; }
    void setFlags(int32_t flags) { m_flags = flags; }
    /// A flag (owned by the caller, alive during the export) that stops the export when set:
    /// the writer then ends at its next check with result 76, leaving no file behind. Null:
    /// the export runs to its end. Copies share it.
    const std::atomic<bool>* getCancelFlag() const { return m_cancel; }
    void setCancelFlag(const std::atomic<bool>* flag) { m_cancel = flag; }
    /// Whether the cancel flag is set.
    bool cancelled() const { return m_cancel && m_cancel->load(std::memory_order_relaxed); }

private:
    bool m_publish3D = false;
    uint32_t m_background = 0x00FFFFFFu;
    KvArray<KvString> m_deviceNames;
    KvArray<double> m_paperSizes;
    bool m_zoomToExtents = true;
    int32_t m_device = 1;
    int32_t m_flags = 0;
    const std::atomic<bool>* m_cancel = nullptr;
};
